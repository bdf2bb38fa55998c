// Convoy patterns on influence lines: prefix integrals, the exact segment integral and the sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "brq_analysis/fascicule61/il_prefix.hpp"
#include "brq_analysis/fascicule61/pattern_extreme.hpp"
#include "line_fixtures.hpp"

namespace {

using line_fixtures::line_of;
using line_fixtures::zigzag;

using brq_analysis::IlPrefix;
using brq_analysis::InfluenceLine;
using brq_analysis::fascicule61::ConvoyPattern;
using brq_analysis::fascicule61::il_integral_between;
using brq_analysis::fascicule61::pattern_extreme;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Positive triangle of area 10 over [0, 20].
InfluenceLine triangle() { return line_of({0.0, 10.0, 20.0}, {0.0, 1.0, 0.0}); }

TEST(IlPrefix, SignedPartsAddUpToTheTotalAtEveryEntry) {
  const InfluenceLine line = zigzag();
  const IlPrefix prefix(line);
  ASSERT_EQ(prefix.total.size(), 5u);
  const double total[] = {0.0, 1.0, 2.0, 2.0, 6.0};
  // 0→2 over 1: +1; 2→−1 over 2 crosses at 4/3: +4/3 and −1/3; the jump adds nothing; 4→0: +4.
  const double positive[] = {0.0, 1.0, 7.0 / 3.0, 7.0 / 3.0, 19.0 / 3.0};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(prefix.total[i], total[i], 1e-14) << i;
    EXPECT_NEAR(prefix.positive[i], positive[i], 1e-14) << i;
    EXPECT_NEAR(prefix.positive[i] + prefix.negative[i], prefix.total[i], 1e-14) << i;
  }
  // The last entries are the whole line's signed areas, by the same rule.
  const auto [p, n] = line.signed_integrals();
  EXPECT_EQ(prefix.positive.back(), p);
  EXPECT_EQ(prefix.negative.back(), n);
}

TEST(IlPrefix, PrefixAtInterpolatesInsideAndClampsOutside) {
  const InfluenceLine line = zigzag();
  const IlPrefix prefix(line);
  struct Case { double x, total, positive, negative; };
  const Case cases[] = {
      {-1.0, 0.0, 0.0, 0.0},
      {0.0, 0.0, 0.0, 0.0},
      {0.5, 0.25, 0.25, 0.0},
      {2.0, 2.25, 2.25, 0.0},  // 2 → 0.5 over [1, 2]: all positive
      {3.0, 2.0, 7.0 / 3.0, -1.0 / 3.0},
      {4.0, 5.0, 7.0 / 3.0 + 3.0, -1.0 / 3.0},
      {5.0, 6.0, 19.0 / 3.0, -1.0 / 3.0},
      {99.0, 6.0, 19.0 / 3.0, -1.0 / 3.0},
  };
  for (const Case& c : cases) {
    const auto at = prefix.prefix_at(c.x);
    EXPECT_NEAR(at.total, c.total, 1e-14) << c.x;
    EXPECT_NEAR(at.positive, c.positive, 1e-14) << c.x;
    EXPECT_NEAR(at.negative, c.negative, 1e-14) << c.x;
  }
  EXPECT_TRUE(std::isnan(prefix.prefix_at(kNaN).total));
}

TEST(IlPrefix, ExcludedAreas) {
  const InfluenceLine line = zigzag();
  const IlPrefix prefix(line);
  const double p = 19.0 / 3.0, n = -1.0 / 3.0;
  struct Case { double lo, hi, positive, negative; };
  const Case cases[] = {
      {2.0, 2.0, p, n},          // lo ≥ hi: the whole areas
      {4.0, 1.0, p, n},
      {-5.0, 50.0, 0.0, 0.0},    // everything excluded
      {1.0, 3.0, p - 4.0 / 3.0, 0.0},
      {3.0, 5.0, p - 4.0, n},
  };
  for (const Case& c : cases) {
    const auto [pos, neg] = prefix.signed_integrals_excluding(c.lo, c.hi);
    EXPECT_NEAR(pos, c.positive, 1e-14) << c.lo << " " << c.hi;
    EXPECT_NEAR(neg, c.negative, 1e-14) << c.lo << " " << c.hi;
  }
  // The excluded areas agree with the line's own query.
  const auto own = line.signed_integrals_excluding(0.5, 3.7);
  const auto via_prefix = prefix.signed_integrals_excluding(0.5, 3.7);
  EXPECT_NEAR(via_prefix.first, own.first, 1e-13);
  EXPECT_NEAR(via_prefix.second, own.second, 1e-13);
}

TEST(IlPrefix, EmptyLine) {
  const InfluenceLine empty;
  const IlPrefix prefix(empty);
  EXPECT_TRUE(prefix.total.empty() && prefix.positive.empty() && prefix.negative.empty());
  EXPECT_EQ(prefix.prefix_at(1.0).total, 0.0);
  EXPECT_EQ(prefix.signed_integrals_excluding(0.0, 1.0), std::make_pair(0.0, 0.0));
}

TEST(IlIntegralBetween, Intervals) {
  const InfluenceLine line = zigzag();
  struct Case { double a, b, expected; };
  const Case cases[] = {
      {2.0, 2.0, 0.0},         // a ≥ b
      {3.0, 1.0, 0.0},
      {-10.0, 10.0, 6.0},      // wider than the line: the whole signed area
      {0.0, 1.0, 1.0},
      {0.5, 1.0, 0.75},
      {2.9, 3.1, 0.1 * (-0.85 - 1.0) * 0.5 + 0.1 * (4.0 + 3.8) * 0.5},  // across the jump
      {6.0, 7.0, 0.0},         // beyond the line
  };
  for (const Case& c : cases) EXPECT_NEAR(il_integral_between(line, c.a, c.b), c.expected, 1e-14) << c.a << " " << c.b;
  EXPECT_EQ(il_integral_between(line_of({1.0}, {5.0}), 0.0, 2.0), 0.0);
  // A vertical jump is a zero-width interval: it adds nothing.
  EXPECT_EQ(il_integral_between(line_of({0.0, 0.0}, {1.0, 3.0}), -1.0, 1.0), 0.0);
}

TEST(PatternExtreme, EdgeCases) {
  // Ramp 0 → 1 over [0, 10]; a zero-load segment of positive length keeps the segment sweep.
  const InfluenceLine ramp = line_of({0.0, 10.0}, {0.0, 1.0});
  const InfluenceLine slope = line_of({0.0, 10.0}, {1.0, -1.0});
  struct Case {
    const char* name;
    InfluenceLine line;
    ConvoyPattern pattern;
    std::uint64_t steps;
    double max, min;
  };
  const Case cases[] = {
      {"nothing on a line", triangle(), {}, 10, 0.0, 0.0},
      {"segments on an empty line", {}, {{}, {{0.0, 5.0, 10.0}}}, 10, 0.0, 0.0},
      // Two positions only: reference at −1 (axle off the line) and at 10 (axle on −1).
      {"steps 0", slope, {{{0.0, 1.0}}, {{0.0, 1.0, 0.0}}}, 0, 0.0, -1.0},
      {"steps 1", slope, {{{0.0, 1.0}}, {{0.0, 1.0, 0.0}}}, 1, 0.0, -1.0},
      {"steps 2 adds the middle", slope, {{{0.0, 1.0}}, {{0.0, 1.0, 0.0}}}, 2, 0.1, -1.0},
      // A rear axle at −3 widens the last position by 3 m: there it stands on the last sample.
      {"rear axle extent", ramp, {{{-3.0, 1.0}}, {{0.0, 1.0, 0.0}}}, 1, 1.0, 0.0},
      // 60 over 30 m (2 per m) covering the whole triangle of area 10; the first position is
      // entirely before the line.
      {"segment longer than the line", triangle(), {{}, {{0.0, 30.0, 60.0}}}, 50, 20.0, 0.0},
      {"zero and negative lengths carry nothing", triangle(),
       {{}, {{0.0, 0.0, 100.0}, {5.0, -2.0, 100.0}}}, 20, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const auto [mx, mn] = pattern_extreme(c.line, c.pattern, c.steps);
    EXPECT_NEAR(mx, c.max, 1e-12) << c.name;
    EXPECT_NEAR(mn, c.min, 1e-12) << c.name;
  }
}

TEST(PatternExtreme, NoNumberAnywhereIsNaNNotInfinite) {
  // A NaN total makes every position NaN: the sweep has no result to give.
  const ConvoyPattern nan_total{{}, {{0.0, 5.0, kNaN}}};
  const auto [mx, mn] = pattern_extreme(triangle(), nan_total, 10);
  EXPECT_TRUE(std::isnan(mx));
  EXPECT_TRUE(std::isnan(mn));
  // Without segments the axle sweep already answers so.
  const ConvoyPattern nan_axle{{{0.0, kNaN}}, {}};
  EXPECT_TRUE(std::isnan(pattern_extreme(triangle(), nan_axle, 10).first));
}

TEST(PatternExtreme, WithoutSegmentsIsTheAxleSweep) {
  const ConvoyPattern axles{{{0.0, 6.0}, {4.5, 12.0}, {6.0, 12.0}}, {}};
  EXPECT_EQ(pattern_extreme(zigzag(), axles, 37), zigzag().moving_load_extreme(axles.axles, 37));
}

// The prefix sweep against the same positions evaluated with the exact segment integral.
TEST(PatternExtreme, MatchesDirectIntegrationOnRandomLines) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<double> x, v;
    double at = 0.0;
    for (int i = 0; i < 30; ++i) {
      at += 0.2 + (u(rng) + 1.0);
      x.push_back(at);
      v.push_back(u(rng));
    }
    const InfluenceLine line = line_of(x, v);
    const ConvoyPattern pattern{{{u(rng) * 3.0, 5.0 * u(rng)}, {2.0, 7.0}},
                                {{u(rng) * 4.0, 6.0 + 3.0 * u(rng), 50.0 * u(rng)}, {-8.0, 2.5, 20.0}}};
    const std::uint64_t steps = 97;
    double e_max = 0.0, e_min = 0.0;
    for (const auto& a : pattern.axles) e_max = std::max(e_max, a.first), e_min = std::min(e_min, a.first);
    for (const auto& s : pattern.segments)
      e_max = std::max(e_max, s.start + s.length), e_min = std::min(e_min, s.start);
    const double r0 = x.front() - e_max, step = (x.back() - e_min - r0) / static_cast<double>(steps);
    double mx = -INFINITY, mn = INFINITY;
    for (std::uint64_t j = 0; j <= steps; ++j) {
      const double r = r0 + static_cast<double>(j) * step;
      double e = 0.0;
      for (const auto& a : pattern.axles) e += a.second * line.il_at(r + a.first);
      for (const auto& s : pattern.segments)
        e += s.total / s.length * il_integral_between(line, r + s.start, r + s.start + s.length);
      mx = std::max(mx, e);
      mn = std::min(mn, e);
    }
    const auto [got_max, got_min] = pattern_extreme(line, pattern, steps);
    EXPECT_NEAR(got_max, mx, 1e-11 * (1.0 + std::abs(mx))) << trial;
    EXPECT_NEAR(got_min, mn, 1e-11 * (1.0 + std::abs(mn))) << trial;
  }
}

}  // namespace
