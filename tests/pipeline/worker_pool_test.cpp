// The worker pool and the phased work of its jobs: every item of every phase runs exactly once, a phase starts
// only after the one before has finished, a participant of a finished job finds nothing to do, and pools of
// more threads than the machine has cores, of one thread, and many jobs in a row all work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "pipeline/worker_pool.h"

namespace kalvor {
namespace {

constexpr int Items[PhasedWork::MaxPhases] = {37, 5, 64};

// One job's bookkeeping: how often each item ran, how often each phase's end ran, whether an item ran before the
// phase before it had finished and its end had run, and whether a phase's end ran before its last item had.
struct Job {
  PhasedWork work;
  std::vector<std::atomic<int>> runs[PhasedWork::MaxPhases];
  std::atomic<int> finished[PhasedWork::MaxPhases] = {};
  std::atomic<int> ended[PhasedWork::MaxPhases] = {};
  std::atomic<int> early{0};
  std::atomic<int> earlyEnds{0};

  Job() {
    for (int phase = 0; phase < PhasedWork::MaxPhases; ++phase) {
      runs[phase] = std::vector<std::atomic<int>>(static_cast<size_t>(Items[phase]));
    }
  }
  void Item(int phase, int item) {
    if (phase > 0 && (finished[phase - 1].load() != Items[phase - 1] || ended[phase - 1].load() != 1)) ++early;
    ++runs[phase][static_cast<size_t>(item)];
    ++finished[phase];
  }
  void End(int phase) {
    if (finished[phase].load() != Items[phase]) ++earlyEnds;
    ++ended[phase];
  }
  void Take(uint32_t tag, int p, bool waitForAll) {
    work.Take(
        tag, p, waitForAll, [this](int phase, int item) { Item(phase, item); }, [this](int phase) { End(phase); });
  }
  void Clear() {
    for (int phase = 0; phase < PhasedWork::MaxPhases; ++phase) {
      for (std::atomic<int>& n : runs[phase]) n = 0;
      finished[phase] = 0;
      ended[phase] = 0;
    }
  }
  static void TakePart(void* self, int index, uint32_t tag) { static_cast<Job*>(self)->Take(tag, index, false); }
  const WorkerPool::Job record{&Job::TakePart, this};
};

TEST(WorkerPoolTest, EveryItemRunsOnceAndPhasesFollowEachOther) {
  for (int threads : {1, 2, 3, 15, 64}) {
    Job job;  // declared before the pool, so the workers have stopped before it goes
    WorkerPool pool(threads);
    ASSERT_EQ(pool.Size(), threads);
    for (int round = 0; round < 50; ++round) {
      job.Clear();
      const uint32_t tag = pool.NextTag();
      job.work.Reset(tag, pool.Size(), Items);
      EXPECT_EQ(pool.Launch(job.record), tag);
      job.Take(tag, 0, true);
      // When the caller's share returns, every item of every phase has finished exactly once, and every phase's
      // end has run once.
      for (int phase = 0; phase < PhasedWork::MaxPhases; ++phase) {
        for (const std::atomic<int>& n : job.runs[phase]) ASSERT_EQ(n.load(), 1) << threads << " threads";
        ASSERT_EQ(job.ended[phase].load(), 1) << threads << " threads";
      }
    }
    EXPECT_EQ(job.early.load(), 0) << threads << " threads";
    EXPECT_EQ(job.earlyEnds.load(), 0) << threads << " threads";
  }
}

// A client of a pool: a job whose function checks that it got the context of its own kind.
struct Client : Job {
  explicit Client(uint32_t kind) : mark(kind) {}
  const uint32_t mark;
  std::atomic<int> calls{0};      // worker calls that reached this client
  std::atomic<int> strangers{0};  // calls of another kind's function with this client's context
  template <uint32_t Kind>
  static void TakePart(void* self, int index, uint32_t tag) {
    Client& client = *static_cast<Client*>(self);
    if (client.mark != Kind) {
      ++client.strangers;
      return;
    }
    ++client.calls;
    client.Take(tag, index, false);
  }
};

// Two clients of two kinds launch jobs in turn on one pool: every worker call gets the context of the function
// it calls, workers take part in the jobs of both, and each client's items all run once per job.
TEST(WorkerPoolTest, JobsOfTwoClientsInTurnEachReachTheirOwnContext) {
  // Before the pool, so the workers have stopped before they go.
  Client first(1), second(2);
  const WorkerPool::Job firstJob{&Client::TakePart<1>, &first}, secondJob{&Client::TakePart<2>, &second};
  WorkerPool pool(8);
  for (int round = 0; round < 200; ++round) {
    for (Client* client : {&first, &second}) {
      client->Clear();
      const uint32_t tag = pool.NextTag();
      client->work.Reset(tag, pool.Size(), Items);
      const int before = client->calls.load();
      pool.Launch(client == &first ? firstJob : secondJob);
      // The caller waits for a worker to reach this job's context before it takes part (10 s at most, against a
      // hang; a busy machine may take a while to run a worker).
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (client->calls.load() == before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      ASSERT_GT(client->calls.load(), before) << "no worker reached client " << client->mark << ", round " << round;
      client->Take(tag, 0, true);
      for (int phase = 0; phase < PhasedWork::MaxPhases; ++phase) {
        for (const std::atomic<int>& n : client->runs[phase]) ASSERT_EQ(n.load(), 1) << "round " << round;
      }
    }
  }
  EXPECT_EQ(first.strangers.load() + second.strangers.load(), 0);
  EXPECT_EQ(first.early.load() + second.early.load(), 0);
}

TEST(PhasedWorkTest, OneParticipantDoesEverythingAndALateOneNothing) {
  Job job;
  job.work.Reset(7, 4, Items);
  job.Take(7, 2, true);  // of four participants only one takes part: it runs every item
  for (int phase = 0; phase < PhasedWork::MaxPhases; ++phase) EXPECT_EQ(job.finished[phase].load(), Items[phase]);
  job.work.Reset(8, 4, Items);
  job.Take(7, 0, false);  // a participant of the job before finds nothing of the new one
  for (int phase = 0; phase < PhasedWork::MaxPhases; ++phase) EXPECT_EQ(job.finished[phase].load(), Items[phase]);
  const int none[PhasedWork::MaxPhases] = {0, 0, 0};
  job.Clear();
  job.work.Reset(9, 4, none);
  job.Take(9, 1, true);  // a job without items returns at once, and no phase's end runs
  for (int phase = 0; phase < PhasedWork::MaxPhases; ++phase) EXPECT_EQ(job.ended[phase].load(), 0);
  EXPECT_EQ(job.early.load(), 0);
  EXPECT_EQ(job.earlyEnds.load(), 0);
}

TEST(WorkerPoolTest, SizeIsClampedAndTheProcessorCountIsUsable) {
  EXPECT_EQ(WorkerPool(0).Size(), 1);
  EXPECT_EQ(WorkerPool(MaxThreads + 5).Size(), MaxThreads);
  const int processors = AvailableProcessors();
  EXPECT_GE(processors, 1);
  EXPECT_LE(processors, MaxThreads);
}

}  // namespace
}  // namespace kalvor
