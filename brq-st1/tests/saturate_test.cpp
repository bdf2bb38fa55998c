/*
 * Tests saturating_cast from double to several integer types under both Rounding modes. NaN maps
 * to zero, and values beyond the target's range or infinite clamp to its max or min. Values that
 * round past a limit also land on that limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "brq_st1/saturate.hpp"

namespace {

using brq_st1::Rounding;
using brq_st1::saturating_cast;

// Runs the range checks in both modes. For unsigned types min() is 0, so -1e300 and -INFINITY give
// 0.
template <typename T>
void expect_bounds_and_nan() {
  const double nan = std::nan("");
  for (const auto r : {Rounding::Truncate, Rounding::HalfAwayFromZero}) {
    EXPECT_EQ(saturating_cast<T>(nan, r), T{0});
    EXPECT_EQ(saturating_cast<T>(1e300, r), std::numeric_limits<T>::max());
    EXPECT_EQ(saturating_cast<T>(-1e300, r), std::numeric_limits<T>::min());
    EXPECT_EQ(saturating_cast<T>(INFINITY, r), std::numeric_limits<T>::max());
    EXPECT_EQ(saturating_cast<T>(-INFINITY, r), std::numeric_limits<T>::min());
  }
}

TEST(Saturate, NanAndOutOfRangeForEveryIdType) {
  expect_bounds_and_nan<std::int64_t>();
  expect_bounds_and_nan<std::uint32_t>();
  expect_bounds_and_nan<std::uint8_t>();
  expect_bounds_and_nan<std::size_t>();
}

TEST(Saturate, RoundingAndEdges) {
  EXPECT_EQ(saturating_cast<std::int64_t>(-2.5, Rounding::HalfAwayFromZero), -3);
  EXPECT_EQ(saturating_cast<std::int64_t>(-2.5, Rounding::Truncate), -2);
  EXPECT_EQ(saturating_cast<std::int64_t>(2.5, Rounding::HalfAwayFromZero), 3);
  EXPECT_EQ(saturating_cast<std::int64_t>(2.49, Rounding::HalfAwayFromZero), 2);
  EXPECT_EQ(saturating_cast<std::uint8_t>(255.4, Rounding::HalfAwayFromZero), 255);
  // 255.5 rounds to 256, one past the uint8_t range, and clamps to 255; -0.4 rounds to zero.
  EXPECT_EQ(saturating_cast<std::uint8_t>(255.5, Rounding::HalfAwayFromZero), 255);
  EXPECT_EQ(saturating_cast<std::uint8_t>(-0.4, Rounding::HalfAwayFromZero), 0);
  // 4294967295 is exactly uint32_t max and exactly representable as a double, so it passes
  // unclamped.
  EXPECT_EQ(saturating_cast<std::uint32_t>(4294967295.0, Rounding::Truncate), 4294967295u);
  EXPECT_EQ(saturating_cast<std::int64_t>(9223372036854775807.0, Rounding::Truncate),
            std::numeric_limits<std::int64_t>::max());  // the double is 2^63
  EXPECT_EQ(saturating_cast<std::int64_t>(-9223372036854775808.0, Rounding::Truncate),
            std::numeric_limits<std::int64_t>::min());
  // 2^53 + 1 has no double, so the literal is already 2^53 = 9007199254740992 before the cast.
  EXPECT_EQ(saturating_cast<std::int64_t>(9007199254740993.0, Rounding::Truncate), 9007199254740992);
}

}  // namespace
