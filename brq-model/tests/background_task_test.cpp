// Work on the pool beside the calling thread: its effects are seen after wait(), its failure
// comes back on the calling thread, and one nobody collects does not bring the process down.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

#include "brq_model/background_task.hpp"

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

}  // namespace
}  // namespace brq_model
