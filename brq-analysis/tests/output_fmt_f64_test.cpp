#include "brq_analysis/output/fmt_f64.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <string>

namespace {

using brq_analysis::output::fmt_f64;
using brq_analysis::output::pad_left;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FmtF64, CanonicalText) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {
      {1.5, "1.5"},
      {2.0, "2.0"},
      {0.0, "0.0"},
      {-0.0, "0.0"},
      {1234567.0, "1234567.0"},
      {0.1234567, "0.123457"},
      {0.001, "0.001"},
      {-0.0025, "-0.0025"},
      {1e-6, "0.000001"},
      {1e-7, "0.0"},
      {-1e-7, "-0.0"},  // only an exact zero loses its sign
      // 5e-7 is stored just below the half-way point, so it rounds down, not up.
      {5e-7, "0.0"},
      {1e20, "100000000000000000000.0"},
      {-1.2345678e12, "-1234567800000.0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {kInf, "+inf"},
      {-kInf, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_f64(c.x), c.text) << c.x;
}

TEST(FmtF64, ExtremeMagnitudesKeepEveryIntegerDigit) {
  const std::string max = fmt_f64(DBL_MAX);
  EXPECT_EQ(max.size(), 309u + 2u);
  EXPECT_EQ(max.substr(0, 6), "179769");
  EXPECT_EQ(max.substr(max.size() - 2), ".0");
  EXPECT_EQ(fmt_f64(-DBL_MAX), "-" + max);
  EXPECT_EQ(fmt_f64(DBL_TRUE_MIN), "0.0");
}

TEST(PadLeft, AlignsOrSetsOffByOneSpace) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* padded;
  };
  const Case cases[] = {
      {"abc", 5, "  abc"},
      {"abcd", 5, " abcd"},
      {"abcde", 5, " abcde"},    // fills the width: one space, no padding
      {"abcdef", 5, " abcdef"},  // wider than the width
      {"", 3, "   "},
      {"\xC3\xA9", 3, " \xC3\xA9"},  // lengths count UTF-8 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(pad_left(c.text, c.width), c.padded) << c.text;
}

}  // namespace
