// The parallel loop reports the failure of the first failing item in input order.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/ordered_parallel.hpp"

namespace brq_assembly::test {
namespace {

TEST(OrderedParallelTest, FirstFailingItemInInputOrderIsReported) {
  for (int repeat = 0; repeat < 20; ++repeat) {
    std::vector<int> done(20000, 0);
    try {
      detail::parallel_for_ordered(done.size(), 16, [&](std::size_t i) {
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
  detail::parallel_for_ordered(runs.size(), 128, [&](std::size_t i) { runs[i]++; });
  for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
}

}  // namespace
}  // namespace brq_assembly::test
