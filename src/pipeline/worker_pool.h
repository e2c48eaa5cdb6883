// The worker pool: threads started once that run one job at a time together with the caller, and sleep
// between jobs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kalvor {

constexpr int MaxThreads = 256;

// The processors this program may run on (its affinity mask), 1 .. MaxThreads; 1 where threads are not built.
int AvailableProcessors();

// Every participant of a job waits at Arrive until all of them have arrived. A waiter spins a short while
// (the waits inside a frame are short), then sleeps.
class JobBarrier {
 public:
  explicit JobBarrier(int participants) : participants_(participants) {}
  void Arrive();

 private:
  const int participants_;
  std::atomic<int> arrived_{0};
  std::atomic<uint32_t> generation_{0};
  std::mutex mutex_;
  std::condition_variable released_;
};

class WorkerPool {
 public:
  // `threads` participants: the caller and threads - 1 workers (none for one thread). 1 .. MaxThreads.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Size() const { return size_; }

  // Runs job(index) for every index 0 .. Size()-1 at once, index 0 on the calling thread, and returns when all
  // have returned. Inside the job, Sync() waits for every participant.
  template <class Job>
  void Run(Job& job) {
    RunErased(&job, [](void* context, int index) { (*static_cast<Job*>(context))(index); });
  }
  void Sync() { barrier_.Arrive(); }

 private:
  using JobFn = void (*)(void*, int);
  void RunErased(void* context, JobFn call);
  void Serve(int index);

  const int size_;
  JobBarrier barrier_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // A new job is published by its number; context_ and call_ are written before it and read after it.
  std::atomic<uint64_t> jobNumber_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int> sleepers_{0};  // workers asleep on wake_ (or on their way to it)
  void* context_ = nullptr;
  JobFn call_ = nullptr;
  std::vector<std::thread> workers_;
};

}  // namespace kalvor
