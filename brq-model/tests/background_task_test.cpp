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

// Work that looks for Ctrl-C until it is stopped, and notes that it was; it gives up after a
// minute so that a stop that never reaches it fails the test instead of hanging it.
void look_until_stopped(std::atomic<bool>& started, std::atomic<bool>& reached) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  started = true;
  while (std::chrono::steady_clock::now() < give_up) {
    try {
      check_interrupt();
    } catch (const Interrupted&) {
      reached = true;
      throw;
    }
  }
}

// The host answers only on the calling thread: a stop it sees while waiting is relayed to the work
// running elsewhere, or seen by the work itself when the calling thread runs it.
TEST(BackgroundTask, AStopSeenByTheCallingThreadReachesTheWork) {
  for (const std::size_t threads : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    const brq_testing::StopAtLook host(1);
    std::atomic<bool> started{false}, reached{false};
    BackgroundTask work([&] { look_until_stopped(started, reached); });
    while (threads > 1 && !started) {
    }
    EXPECT_THROW(work.wait(), Interrupted);
    EXPECT_TRUE(reached);
  }
}

// Left by an exception of the calling thread, the task stops its work before waiting for it.
TEST(BackgroundTask, LeftWhileUnwindingItStopsTheWork) {
  const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 4);
  std::atomic<bool> started{false}, reached{false};
  EXPECT_THROW(
      {
        BackgroundTask work([&] { look_until_stopped(started, reached); });
        while (!started) {
        }
        throw std::runtime_error("the calling thread fails");
      },
      std::runtime_error);
  EXPECT_TRUE(reached);
}

}  // namespace
}  // namespace brq_model
