// The worker pool: every participant runs each job once, Sync orders the phases of a job, and pools of more
// threads than the machine has cores, of one thread, and many jobs in a row all work.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "pipeline/worker_pool.h"

namespace kalvor {
namespace {

TEST(WorkerPoolTest, EveryParticipantRunsEachJobOnceAndSyncSeparatesPhases) {
  for (int threads : {1, 2, 3, 15, 64}) {
    WorkerPool pool(threads);
    ASSERT_EQ(pool.Size(), threads);
    std::vector<int> runs(static_cast<size_t>(threads), 0);
    std::vector<int> written(static_cast<size_t>(threads), 0);
    std::atomic<int> wrongReads{0};
    for (int job = 1; job <= 50; ++job) {
      auto work = [&](int index) {
        ++runs[static_cast<size_t>(index)];
        written[static_cast<size_t>(index)] = job;
        pool.Sync();
        // After the barrier every participant's write of this job is visible.
        for (int other = 0; other < threads; ++other) {
          if (written[static_cast<size_t>(other)] != job) ++wrongReads;
        }
        pool.Sync();
      };
      pool.Run(work);
    }
    for (int n : runs) EXPECT_EQ(n, 50) << threads << " threads";
    EXPECT_EQ(wrongReads.load(), 0) << threads << " threads";
  }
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
