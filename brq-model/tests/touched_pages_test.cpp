// Growing a vector over pre-touched pages keeps what it held and value-initialises the rest.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "brq_model/touched_pages.hpp"

namespace brq_model {
namespace {

// Every byte non-zero, so that a stray touch of a held value shows.
std::uint64_t pattern(std::size_t i) { return 0x0101010101010101ull * (i % 250 + 1); }

TEST(TouchedPages, HeldValuesKeptAndNewValuesZero) {
  constexpr std::size_t kBig = (std::size_t{8} << 20) / sizeof(std::uint64_t) + 37;  // past the touch threshold
  struct Case {
    std::size_t held, reserved, target;
  };
  const Case cases[] = {
      {0, 0, kBig},             // fresh storage
      {1001, 1001, kBig},       // held values moved, the tail touched from an unaligned end
      {1001, 2 * kBig, kBig},   // within capacity: nothing to touch
      {kBig, kBig, 513},        // shrinking
      {kBig / 2, 0, kBig + 1},  // held values spanning many pages
  };
  for (const std::size_t threads : {1, 4}) {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.held << " held, " << c.target << " wanted, " << threads << " threads");
      std::vector<std::uint64_t> v;
      v.reserve(c.reserved);
      for (std::size_t i = 0; i < c.held; ++i) v.push_back(pattern(i));
      resize_on_touched_pages(v, c.target);
      ASSERT_EQ(v.size(), c.target);
      ASSERT_GE(v.capacity(), c.target);
      for (std::size_t i = 0; i < c.target; ++i)
        ASSERT_EQ(v[i], i < c.held ? pattern(i) : 0u) << "entry " << i;
    }
  }
}

}  // namespace
}  // namespace brq_model
