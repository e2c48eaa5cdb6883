#include "pipeline/worker_pool.h"

#include <algorithm>

#ifndef __EMSCRIPTEN__
#include <sched.h>
#endif

namespace kalvor {

namespace {

// Spins of a barrier wait before it sleeps: a few tens of microseconds.
constexpr int BarrierSpins = 4000;
// Spins of an idle worker before it sleeps: frames drawn back to back find it awake, while a viewer's pause
// between frames (2 ms) puts it to sleep.
constexpr int IdleSpins = 4000;

inline void PauseSpin() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Where threads are not built every job runs on the caller alone.
int PoolSize(int threads) {
#ifdef __EMSCRIPTEN__
  (void)threads;
  return 1;
#else
  return std::clamp(threads, 1, MaxThreads);
#endif
}

}  // namespace

int AvailableProcessors() {
#ifdef __EMSCRIPTEN__
  return 1;
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(count, 1, MaxThreads);
#endif
}

void JobBarrier::Arrive() {
  const uint32_t generation = generation_.load(std::memory_order_acquire);
  if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == participants_) {
    // The last one in resets the count before it opens the barrier, so none can arrive at the next one early.
    arrived_.store(0, std::memory_order_relaxed);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      generation_.store(generation + 1, std::memory_order_release);
    }
    released_.notify_all();
    return;
  }
  for (int i = 0; i < BarrierSpins; ++i) {
    if (generation_.load(std::memory_order_acquire) != generation) return;
    PauseSpin();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  released_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != generation; });
}

WorkerPool::WorkerPool(int threads) : size_(PoolSize(threads)), barrier_(size_) {
  workers_.reserve(static_cast<size_t>(size_ - 1));
  for (int index = 1; index < size_; ++index) workers_.emplace_back([this, index] { Serve(index); });
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::RunErased(void* context, JobFn call) {
  if (size_ == 1) {
    call(context, 0);
    return;
  }
  context_ = context;
  call_ = call;
  jobNumber_.fetch_add(1);
  // A worker counts itself a sleeper before it looks at the job number for the last time, so either it sees
  // the new job or it is counted here (both sequentially consistent).
  if (sleepers_.load() > 0) {
    { const std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
  }
  call(context, 0);
  // The job is over for everyone once all have passed this barrier; the workers then wait for the next.
  barrier_.Arrive();
}

void WorkerPool::Serve(int index) {
  uint64_t done = 0;
  for (;;) {
    uint64_t job = jobNumber_.load(std::memory_order_acquire);
    for (int i = 0; job == done && i < IdleSpins && !stopping_.load(std::memory_order_relaxed); ++i) {
      PauseSpin();
      job = jobNumber_.load(std::memory_order_acquire);
    }
    if (job == done) {
      sleepers_.fetch_add(1);
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_.load() || jobNumber_.load() != done; });
      sleepers_.fetch_sub(1);
      job = jobNumber_.load();
    }
    if (stopping_.load()) return;
    done = job;
    call_(context_, index);
    barrier_.Arrive();
  }
}

}  // namespace kalvor
