// The worker pool: threads started once that take part in jobs launched by the caller, and sleep between
// jobs; and the phased work a job is made of, counted by items rather than by participants, so that a
// participant that starts late (its processor busy with another program) holds nobody up.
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

// The items of one job in up to MaxPhases phases. Participant p owns items p, p + n, p + 2n, ... of every phase
// (n participants) and takes those first, so the same rows stay with the same processor's cache from frame to
// frame; then it takes what others have not started. A phase starts once every item of the one before has
// finished. Each counter carries the job's tag and its item count in the same word, so a participant of an
// earlier job finds nothing to claim.
class PhasedWork {
 public:
  static constexpr int MaxPhases = 3;
  static constexpr uint32_t MaxItems = (1u << 20) - 1;

  // On the caller, before the job is launched: the job's tag, its participants and the item count of each
  // phase (0 for none).
  void Reset(uint32_t tag, int participants, const int (&items)[MaxPhases]);

  // Runs item(phase, i) for every item participant p claims, phase by phase. Returns once nothing is left to
  // claim in the last phase, or, with waitForAll, once every item of it has finished; returns early when job
  // `tag` is no longer the current one. The participant that finishes a phase's last item then runs
  // phaseEnd(phase), before any item of the next phase starts (not for a phase of no items).
  template <class ItemFn, class PhaseEndFn>
  void Take(uint32_t tag, int p, bool waitForAll, ItemFn&& item, PhaseEndFn&& phaseEnd) {
    for (int phase = 0; phase < MaxPhases; ++phase) {
      uint32_t i;
      while (Claim(phase, tag, p, i)) {
        item(phase, static_cast<int>(i));
        const uint64_t before = done_[phase].fetch_add(1, std::memory_order_acq_rel);
        if (Count(before) + 1 == Items(before)) {
          phaseEnd(phase);
          finished_[phase].store(before + 1, std::memory_order_release);
        }
      }
      if (phase == MaxPhases - 1 && !waitForAll) return;
      if (!WaitFinished(phase, tag)) return;
    }
  }
  template <class ItemFn>
  void Take(uint32_t tag, int p, bool waitForAll, ItemFn&& item) {
    Take(tag, p, waitForAll, item, [](int) {});
  }

 private:
  // tag (24 bits) | item count (20 bits) | claimed or finished items (20 bits)
  static uint64_t Word(uint32_t tag, uint32_t items) {
    return (static_cast<uint64_t>(tag & 0xFFFFFFu) << 40) | (static_cast<uint64_t>(items) << 20);
  }
  static bool SameJob(uint64_t word, uint32_t tag) { return (word >> 40) == (tag & 0xFFFFFFu); }
  static uint32_t Items(uint64_t word) { return static_cast<uint32_t>(word >> 20) & MaxItems; }
  static uint32_t Count(uint64_t word) { return static_cast<uint32_t>(word) & MaxItems; }

  // One participant's items of one phase, on a cache line of its own.
  struct alignas(64) Owned {
    std::atomic<uint64_t> claimed{0};
  };

  bool Claim(int phase, uint32_t tag, int p, uint32_t& item);
  bool WaitFinished(int phase, uint32_t tag);

  int participants_ = 1;  // written by Reset before the job is launched, read after a successful claim only
  std::vector<Owned> owned_[MaxPhases];  // per participant
  // Items finished, counted as they finish; the same count published once the phase's last has finished (and its
  // phaseEnd has run): what waiting participants read.
  std::atomic<uint64_t> done_[MaxPhases] = {};
  std::atomic<uint64_t> finished_[MaxPhases] = {};
};

class WorkerPool {
 public:
  // `threads` participants: the caller and threads - 1 workers (none for one thread). 1 .. MaxThreads.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Size() const { return size_; }

  // The tag the next Launch gives its job.
  uint32_t NextTag() const { return static_cast<uint32_t>(jobNumber_.load() + 1); }
  // What a job's workers run: worker k (1 .. Size()-1) calls call(context, k, tag) when it sees the job.
  using JobFn = void (*)(void* context, int index, uint32_t tag);
  struct Job {
    JobFn call;
    void* context;
  };
  // Hands the job to the workers and returns at once. The record is published whole, so a worker always calls
  // a job's function with that job's context, whichever client launched it; one that comes late may find a
  // newer job's record with the older tag, and the work must then refuse the tag (PhasedWork does). The record
  // must stay valid and unchanged for the life of the pool, and the job must keep the caller until its work is
  // done (PhasedWork counts it).
  uint32_t Launch(const Job& job);

 private:
  void Serve(int index);

  const int size_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // A new job is published by its number; its record is stored before it.
  std::atomic<uint64_t> jobNumber_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int> sleepers_{0};  // workers asleep on wake_ (or on their way to it)
  std::atomic<const Job*> job_{nullptr};
  std::vector<std::thread> workers_;
};

}  // namespace kalvor
