#include "pipeline/worker_pool.h"

#include <algorithm>

#ifndef __EMSCRIPTEN__
#include <sched.h>
#endif

#include "common/spin_pause.h"

namespace kalvor {

namespace {

// Spins of a participant waiting for a phase to finish before it yields its processor (to the one it waits
// for, when both share it).
constexpr int PhaseSpins = 2000;
// Spins of an idle worker before it sleeps: frames drawn back to back find it awake, while a viewer's pause
// between frames (2 ms) puts it to sleep. With x86's pause that is about 0.13 ms awake. WebAssembly has no
// pause: a spin there is two loads, about a ninth as long, so it spins nine times as often for the same time.
#ifdef __EMSCRIPTEN__
constexpr int IdleSpins = 36000;
#else
constexpr int IdleSpins = 4000;
#endif

// Where threads are not built (the single-thread WebAssembly module) every job runs on the caller alone.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define KALVOR_NO_THREADS 1
#endif
int PoolSize(int threads) {
#ifdef KALVOR_NO_THREADS
  (void)threads;
  return 1;
#else
  return std::clamp(threads, 1, MaxThreads);
#endif
}

}  // namespace

int AvailableProcessors() {
#ifdef KALVOR_NO_THREADS
  return 1;
#elif defined(__EMSCRIPTEN__)
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MaxThreads);
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(count, 1, MaxThreads);
#endif
}

void PhasedWork::Reset(uint32_t tag, int participants, const int (&items)[MaxPhases]) {
  const int n = std::clamp(participants, 1, MaxThreads);
  participants_ = n;  // before the counters that publish it
  for (int phase = 0; phase < MaxPhases; ++phase) {
    const int total = std::clamp<int>(items[phase], 0, static_cast<int>(MaxItems));
    if (static_cast<int>(owned_[phase].size()) < n) owned_[phase] = std::vector<Owned>(static_cast<size_t>(n));
    for (int q = 0; q < static_cast<int>(owned_[phase].size()); ++q) {
      const uint32_t mine = q < n && q < total ? static_cast<uint32_t>((total - q + n - 1) / n) : 0u;
      owned_[phase][static_cast<size_t>(q)].claimed.store(Word(tag, mine), std::memory_order_release);
    }
    done_[phase].store(Word(tag, static_cast<uint32_t>(total)), std::memory_order_release);
    finished_[phase].store(Word(tag, static_cast<uint32_t>(total)), std::memory_order_release);
  }
}

bool PhasedWork::Claim(int phase, uint32_t tag, int p, uint32_t& item) {
  std::vector<Owned>& owned = owned_[phase];
  const int n = static_cast<int>(owned.size());
  // Its own items first, then those of the participants after it.
  for (int step = 0; step < n; ++step) {
    const int q = (p + step) % n;
    std::atomic<uint64_t>& claimed = owned[static_cast<size_t>(q)].claimed;
    uint64_t word = claimed.load(std::memory_order_acquire);
    for (;;) {
      if (!SameJob(word, tag)) return false;
      if (Count(word) >= Items(word)) break;
      if (claimed.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel)) {
        item = static_cast<uint32_t>(q) + Count(word) * static_cast<uint32_t>(participants_);
        return true;
      }
    }
  }
  return false;
}

bool PhasedWork::WaitFinished(int phase, uint32_t tag) {
  for (int spins = 0;; ++spins) {
    const uint64_t word = finished_[phase].load(std::memory_order_acquire);
    if (!SameJob(word, tag)) return false;
    if (Count(word) >= Items(word)) return true;
    if (spins < PhaseSpins) {
      SpinPause();
    } else {
      std::this_thread::yield();
    }
  }
}

WorkerPool::WorkerPool(int threads) : size_(PoolSize(threads)) {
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

uint32_t WorkerPool::Launch(const Job& job) {
  job_.store(&job, std::memory_order_release);
  const uint32_t tag = static_cast<uint32_t>(jobNumber_.fetch_add(1) + 1);
  // A worker counts itself a sleeper before it looks at the job number for the last time, so either it sees
  // the new job or it is counted here (both sequentially consistent).
  if (sleepers_.load() > 0) {
    { const std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
  }
  return tag;
}

void WorkerPool::Serve(int index) {
  uint64_t done = 0;
  for (;;) {
    uint64_t job = jobNumber_.load(std::memory_order_acquire);
    for (int i = 0; job == done && i < IdleSpins && !stopping_.load(std::memory_order_relaxed); ++i) {
      SpinPause();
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
    // A newer job may have replaced the record meanwhile: the tag tells the job's work which one this is.
    const Job& record = *job_.load(std::memory_order_acquire);
    record.call(record.context, index, static_cast<uint32_t>(job));
  }
}

}  // namespace kalvor
