// The Euclidean norm: the plain sum of squares where it fits, the scaled one where it overflows.
#include "brq_model/euclidean_norm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kMax = std::numeric_limits<double>::max();

TEST(EuclideanNorm, PlainSumBitForBitWhereItFits) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-150, 150);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<double> v(1 + trial % 17);
    for (double& x : v) x = std::ldexp(mantissa(rng), exponent(rng));
    double s = 0.0;
    for (double x : v) s += x * x;
    EXPECT_EQ(brq_model::euclidean_norm(v), std::sqrt(s)) << trial;
  }
}

TEST(EuclideanNorm, SquaresPastTheLargestDouble) {
  struct Case {
    const char* name;
    std::vector<double> v;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"3-4-5 at 1e200", {3e200, -4e200}, 5e200},
      {"two largest halves", {kMax / 2, kMax / 2}, kMax / std::sqrt(2.0)},
      {"a huge and a tiny entry", {1e300, 1e-300}, 1e300},
      {"a norm that does not fit", {kMax, kMax}, inf},
      {"an infinite entry", {1.0, -inf}, inf},
      {"a NaN beside an overflow", {1e300, nan, 1e300}, nan},
      {"a NaN beside an infinity", {inf, nan}, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double norm = brq_model::euclidean_norm(c.v);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(norm)) << norm;
    } else if (std::isinf(c.expected)) {
      EXPECT_EQ(norm, c.expected);
    } else {
      EXPECT_NEAR(norm, c.expected, 4 * std::numeric_limits<double>::epsilon() * c.expected);
    }
  }
}

}  // namespace
