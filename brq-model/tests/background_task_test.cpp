// Work on the pool beside the calling thread: its effects are seen after wait(), its failure
// comes back on the calling thread, one nobody collects does not bring the process down, and a
// stop of the call reaches it.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <vector>

#include "brq_model/background_task.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_testing/host_stop.hpp"

namespace brq_model {
namespace {

TEST(BackgroundTask, WorkDoneAndFailureRethrownOnTheCallingThread) {
  for (const std::size_t threads : {1, 4}) {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    std::vector<int> filled;
    BackgroundTask fill([&] { filled.assign(1000, 7); });
    fill.wait();
    EXPECT_EQ(filled, std::vector<int>(1000, 7)) << threads << " threads";

    BackgroundTask failing([] { throw std::bad_alloc(); });
    EXPECT_THROW(failing.wait(), std::bad_alloc) << threads << " threads";
    EXPECT_NO_THROW(failing.wait()) << "the outcome is collected once";
  }
}

TEST(BackgroundTask, UncollectedWorkIsWaitedForAndItsFailureDropped) {
  const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 4);
  std::atomic<bool> ran{false};
  {
    BackgroundTask ok([&] { ran = true; });
  }
  EXPECT_TRUE(ran);
  EXPECT_NO_THROW({ BackgroundTask failing([] { throw std::runtime_error("lost"); }); });
}

// The host answers only on the calling thread: a stop it sees while waiting is relayed to the work
// running elsewhere, or seen by the work itself when the calling thread runs it.
TEST(BackgroundTask, AStopSeenByTheCallingThreadReachesTheWork) {
  for (const std::size_t threads : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    const brq_testing::StopAtLook host(1);
    std::atomic<bool> started{false};
    std::atomic<int> reached{0};
    BackgroundTask work([&] {
      started = true;
      brq_testing::look_until_stopped(reached);
    });
    while (threads > 1 && !started) {
    }
    EXPECT_THROW(work.wait(), Interrupted);
    EXPECT_EQ(reached, 1);
  }
}

// Left by an exception of the calling thread, the task stops its work before waiting for it.
TEST(BackgroundTask, LeftWhileUnwindingItStopsTheWork) {
  const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 4);
  std::atomic<bool> started{false};
  std::atomic<int> reached{0};
  EXPECT_THROW(
      {
        BackgroundTask work([&] {
          started = true;
          brq_testing::look_until_stopped(reached);
        });
        while (!started) {
        }
        throw std::runtime_error("the calling thread fails");
      },
      std::runtime_error);
  EXPECT_EQ(reached, 1);
}

// A parallel loop inside the work: its items hear the stop relayed to the work, those on the
// work's own thread as those on the threads its loop reaches.
TEST(BackgroundTask, AStopReachesTheItemsOfALoopInsideTheWork) {
  const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 4);
  if (worker_count() < 2) GTEST_SKIP() << "one thread: the work runs on the calling thread";
  const brq_testing::StopAtLook host(1);
  std::atomic<int> started{0}, reached{0};
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  BackgroundTask work([&] {
    parallel_for_ordered(64, 1, [&](std::size_t) {
      ++started;
      brq_testing::look_until_stopped(reached, give_up);
    });
  });
  while (started == 0) {
  }
  EXPECT_THROW(work.wait(), Interrupted);
  EXPECT_GE(started, 1);
  EXPECT_EQ(reached, started);
}

}  // namespace
}  // namespace brq_model
