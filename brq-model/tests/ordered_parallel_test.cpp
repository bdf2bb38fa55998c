// The ordered parallel loops report the failure of the first failing item in input order and
// collect results in input order.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "brq_model/interrupt.hpp"

#include "brq_model/ordered_parallel.hpp"
#include "brq_testing/host_stop.hpp"
#include "brq_testing/thread_count.hpp"

namespace brq_model {
namespace {

TEST(OrderedParallelTest, FirstFailingItemInInputOrderIsReported) {
  for (int repeat = 0; repeat < 20; ++repeat) {
    std::vector<int> done(20000, 0);
    try {
      parallel_for_ordered(done.size(), 16, [&](std::size_t i) {
        // Later items fail faster, so they are likely to fail first in time.
        if (i == 19000 || i == 12345) throw std::runtime_error("item " + std::to_string(i));
        if (i == 7000) {
          volatile double spin = 0.0;
          for (int k = 0; k < 200000; ++k) spin = spin + k;
          throw std::runtime_error("item 7000");
        }
        done[i] = 1;
      });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "item 7000");
    }
    // Items before the first failure all ran.
    for (std::size_t i = 0; i < 7000; ++i) ASSERT_EQ(done[i], 1) << i;
  }
}

TEST(OrderedParallelTest, EveryItemRunsOnceWithoutFailure) {
  std::vector<std::atomic<int>> runs(5000);
  parallel_for_ordered(runs.size(), 128, [&](std::size_t i) { runs[i]++; });
  for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
}

// A result type without a default constructor, each result in its input slot.
struct Square {
  explicit Square(std::size_t i) : value(i * i) {}
  std::size_t value;
};

TEST(OrderedParallelTest, MapCollectsInInputOrder) {
  const std::vector<Square> out = parallel_map_ordered<Square>(3000, 1, [](std::size_t i) { return Square(i); });
  ASSERT_EQ(out.size(), 3000u);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i].value, i * i);
  EXPECT_TRUE((parallel_map_ordered<Square>(0, 1, [](std::size_t i) { return Square(i); }).empty()));
}

TEST(OrderedParallelTest, MapRethrowsTheFirstFailureInInputOrder) {
  try {
    parallel_map_ordered<int>(4000, 1, [](std::size_t i) {
      if (i % 1000 == 999) throw std::runtime_error("item " + std::to_string(i));
      return static_cast<int>(i);
    });
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "item 999");
  }
}

// An interruption on the calling thread skips every item not yet started, those below it too (a
// failure only skips the items above it), and is what the loop rethrows.
TEST(OrderedParallelTest, AnInterruptSkipsEveryItemAndWinsOverAnyFailure) {
  detail::FirstFailure failure(100);
  failure.record(40, std::make_exception_ptr(std::runtime_error("item 40")));
  EXPECT_FALSE(failure.skips(39));
  EXPECT_TRUE(failure.skips(41));
  failure.stop(std::make_exception_ptr(Interrupted{}));
  EXPECT_TRUE(failure.skips(0));
  failure.record(3, std::make_exception_ptr(std::runtime_error("item 3")));
  EXPECT_THROW(failure.rethrow_if_any(), Interrupted);

  EXPECT_THROW(parallel_for_ordered(4000, 1,
                                    [](std::size_t i) {
                                      if (i == 2000) throw Interrupted{};
                                    }),
               Interrupted);
}

// The host answers only on the calling thread: once an item there sees a stop, the items running
// on other threads hear it at their next look.
TEST(OrderedParallelTest, AStopSeenByTheCallingThreadReachesTheItemsRunningElsewhere) {
  const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 4);
  if (worker_count() < 2) GTEST_SKIP() << "one thread: no item runs elsewhere";
  const std::thread::id caller = std::this_thread::get_id();
  const brq_testing::StopAtLook host(1);
  std::atomic<int> elsewhere{0}, reached{0};
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  EXPECT_THROW(parallel_for_ordered(64, 1,
                                    [&](std::size_t) {
                                      if (std::this_thread::get_id() != caller) {
                                        ++elsewhere;
                                      } else {
                                        while (elsewhere == 0) {
                                        }
                                      }
                                      brq_testing::look_until_stopped(reached, give_up);
                                    }),
               Interrupted);
  EXPECT_GE(elsewhere, 1);
  EXPECT_EQ(reached, elsewhere + 1);
}

// The thread-count check itself: it must see a value or an error that follows the thread count.
TEST(SameOnAnyThreadCount, TellsOutcomesThatFollowTheThreadCount) {
  const auto threads = [] {
    return tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  };
  const auto throw_above_one = [&] {
    if (threads() > 1) throw std::runtime_error("parallel");
    return 0;
  };
  const auto throw_count = [&]() -> int { throw std::runtime_error(std::to_string(threads())); };
  EXPECT_FALSE(brq_testing::same_on_any_thread_count(threads));
  EXPECT_FALSE(brq_testing::same_on_any_thread_count(throw_above_one));
  EXPECT_FALSE(brq_testing::same_on_any_thread_count(throw_count));
  EXPECT_TRUE(brq_testing::same_on_any_thread_count([] {
    return parallel_map_ordered<std::size_t>(5000, 1, [](std::size_t i) { return i * 7; });
  }));
}

}  // namespace
}  // namespace brq_model
