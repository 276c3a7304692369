#include "codecs/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zelvora {
namespace {

// Every job of a call runs exactly once, whatever the count against the pool's width.
TEST(Parallel, RunsEveryJobOnce) {
  for (std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> runs(count);
    RunParallel(count, [&](std::size_t k) { runs[k].fetch_add(1); });
    for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(runs[k].load(), 1) << k;
  }
}

// The jobs of one call run side by side: with as many jobs as the pool is wide, each waits for
// all the others to have started, which ends only if none waits for a thread held by another.
TEST(Parallel, JobsRunSideBySide) {
  const std::size_t width = ParallelWidth();
  if (StartParallelWorkers() + 1 < width) GTEST_SKIP() << "the pool could not make its threads";
  std::atomic<std::size_t> started{0};
  RunParallel(width, [&](std::size_t) {
    started.fetch_add(1);
    while (started.load() < width) std::this_thread::yield();
  });
  EXPECT_EQ(started.load(), width);
}

// The first job runs on the thread that called, from the program's main thread, from another
// thread, and from inside a job.
TEST(Parallel, TheFirstJobRunsOnTheCaller) {
  auto firstRunsHere = [](std::size_t count) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> here{false};
    RunParallel(count, [&](std::size_t k) {
      if (k == 0) here = std::this_thread::get_id() == caller;
    });
    return here.load();
  };
  for (std::size_t count : {1u, 2u, 64u}) {
    SCOPED_TRACE(count);
    EXPECT_TRUE(firstRunsHere(count));
    bool fromThread = false;
    std::thread([&] { fromThread = firstRunsHere(count); }).join();
    EXPECT_TRUE(fromThread);
    std::atomic<int> fromJobs{0};
    RunParallel(4, [&](std::size_t) { fromJobs += firstRunsHere(count) ? 1 : 0; });
    EXPECT_EQ(fromJobs.load(), 4);
  }
}

// A job that throws ends no other, and the caller gets the exception once all have ended.
TEST(Parallel, ThrowsAfterEveryJobHasEnded) {
  std::atomic<int> ended{0};
  EXPECT_THROW(RunParallel(64,
                           [&](std::size_t k) {
                             ended.fetch_add(1);
                             if (k % 7 == 3) throw std::runtime_error("job");
                           }),
               std::runtime_error);
  EXPECT_EQ(ended.load(), 64);
}

// A routine that works side by side may call another that does, and several threads may call
// at once, without a deadlock.
TEST(Parallel, NestedAndConcurrentCallsEnd) {
  std::atomic<int> inner{0};
  auto outer = [&] {
    RunParallel(8, [&](std::size_t) { RunParallel(8, [&](std::size_t) { inner.fetch_add(1); }); });
  };
  std::vector<std::thread> callers;
  for (int c = 0; c < 4; ++c) callers.emplace_back(outer);
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(inner.load(), 4 * 8 * 8);
}

}  // namespace
}  // namespace zelvora
