// Queries of a sampled influence line: ordinate, signed areas and the moving convoy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"
#include "line_fixtures.hpp"

namespace {

using line_fixtures::line_of;
using line_fixtures::zigzag;

using brq_analysis::Axle;
using brq_analysis::InfluenceLine;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(InfluenceLineAt, Ordinates) {
  const InfluenceLine line = zigzag();
  struct Case { double x; double expected; };
  const Case cases[] = {
      {0.0, 0.0},                      // first end is inside
      {std::nextafter(0.0, -1.0), 0.0},
      {0.5, 1.0},
      {1.0, 2.0},                      // at a sample: its ordinate
      {2.0, 0.5},
      {3.0, -1.0},                     // two samples at one abscissa: the first
      {4.0, 2.0},
      {5.0, 0.0},
      {std::nextafter(5.0, 6.0), 0.0},
      {-1e300, 0.0},
      {std::numeric_limits<double>::infinity(), 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(line.il_at(c.x), c.expected) << "x = " << c.x;
}

TEST(InfluenceLineAt, DegenerateLines) {
  EXPECT_EQ(InfluenceLine{}.il_at(0.0), 0.0);
  const InfluenceLine one = line_of({2.0}, {7.0});
  EXPECT_EQ(one.il_at(2.0), 7.0);
  EXPECT_EQ(one.il_at(2.5), 0.0);
  // Fields of different lengths read only the common samples.
  InfluenceLine ragged = line_of({0.0, 1.0, 2.0}, {1.0, 3.0});
  EXPECT_EQ(ragged.il_at(0.5), 2.0);
  EXPECT_EQ(ragged.il_at(1.5), 0.0);
}

TEST(InfluenceLineAt, NaNPositionIsNaNNotAnOutOfRangeRead) {
  EXPECT_TRUE(std::isnan(zigzag().il_at(kNaN)));
  EXPECT_TRUE(std::isnan(InfluenceLine{}.il_at(kNaN)));
  // An unsorted line breaks the binary search, not the bounds.
  const InfluenceLine unsorted = line_of({0.0, 4.0, 1.0, 2.0}, {1.0, 2.0, 3.0, 4.0});
  for (double x : {0.5, 1.5, 2.0, 3.0}) EXPECT_TRUE(std::isfinite(unsorted.il_at(x)));
}

TEST(InfluenceLineAreas, SignedIntegrals) {
  EXPECT_EQ(line_of({0.0, 2.0}, {1.0, -1.0}).signed_integrals(), std::make_pair(0.5, -0.5));
  EXPECT_EQ(line_of({0.0, 2.0}, {-1.0, 3.0}).signed_integrals(), std::make_pair(2.25, -0.25));
  EXPECT_EQ(line_of({0.0}, {5.0}).signed_integrals(), std::make_pair(0.0, 0.0));
  EXPECT_EQ(InfluenceLine{}.signed_integrals(), std::make_pair(0.0, 0.0));
  // Zero-width jump adds nothing; 0 → 2 → −1 crosses at x = 7/3.
  const auto [pos, neg] = zigzag().signed_integrals();
  EXPECT_NEAR(pos, 1.0 + 2.0 * (4.0 / 3.0) * 0.5 + 4.0, 1e-14);
  EXPECT_NEAR(neg, -1.0 * (2.0 / 3.0) * 0.5, 1e-14);
}

TEST(InfluenceLineAreas, ExcludingAnInterval) {
  const InfluenceLine line = zigzag();
  const auto whole = line.signed_integrals();
  struct Case { double lo, hi; std::pair<double, double> expected; };
  const Case cases[] = {
      {0.0, 5.0, {0.0, 0.0}},              // the whole line excluded
      {-3.0, 9.0, {0.0, 0.0}},
      {5.0, 5.0, whole},                   // nothing excluded
      {5.0, 0.0, whole},                   // lo > hi: an empty interval, nothing counted twice
      {3.0, 1.0, whole},
      {0.5, 4.0, {0.25 + 1.0, 0.0}},       // [0, 0.5] and [4, 5]
  };
  for (const Case& c : cases) {
    const auto got = line.signed_integrals_excluding(c.lo, c.hi);
    EXPECT_NEAR(got.first, c.expected.first, 1e-14) << c.lo << " " << c.hi;
    EXPECT_NEAR(got.second, c.expected.second, 1e-14) << c.lo << " " << c.hi;
  }
  // Either bound alone would take its whole side of the line: an unknown interval is no number.
  for (const auto& [lo, hi] : {std::pair{kNaN, 5.0}, std::pair{0.0, kNaN}, std::pair{kNaN, 2.0}}) {
    const auto got = line.signed_integrals_excluding(lo, hi);
    EXPECT_TRUE(std::isnan(got.first) && std::isnan(got.second)) << lo << " " << hi;
  }
}

TEST(InfluenceLineConvoy, PositionsAndSums) {
  const InfluenceLine line = line_of({0.0, 1.0, 2.0, 3.0, 4.0}, {0.0, 3.0, -2.0, 5.0, 1.0});
  const Axle single[] = {{0.0, 1.0}};
  // steps = n − 1 visits every sample.
  EXPECT_EQ(line.moving_load_extreme(single, 4), std::make_pair(5.0, -2.0));
  // steps 0 and 1: only the two ends (x = 0 and x = 4).
  EXPECT_EQ(line.moving_load_extreme(single, 0), std::make_pair(1.0, 0.0));
  EXPECT_EQ(line.moving_load_extreme(single, 1), std::make_pair(1.0, 0.0));
  // Two axles 1 apart: reference from −1 (front at 0) to 4 (rear at 4), unit steps.
  const Axle pair[] = {{0.0, 2.0}, {1.0, 1.0}};
  // r = −1: 0 + 0; 0: 0 + 3; 1: 6 − 2; 2: −4 + 5; 3: 10 + 1; 4: 2 + 0.
  EXPECT_EQ(line.moving_load_extreme(pair, 5), std::make_pair(11.0, 0.0));
  EXPECT_EQ(line.moving_load_extreme({}, 10), std::make_pair(0.0, 0.0));
  EXPECT_EQ(InfluenceLine{}.moving_load_extreme(single, 10), std::make_pair(0.0, 0.0));
}

TEST(InfluenceLineConvoy, NaNAxleGivesNaNWithoutReadingOutOfRange) {
  const InfluenceLine line = line_of({0.0, 1.0, 2.0}, {1.0, 2.0, 1.0});
  const Axle bad_offset[] = {{0.0, 1.0}, {kNaN, 1.0}};
  const Axle bad_load[] = {{0.0, kNaN}};
  for (auto axles : {std::span<const Axle>(bad_offset), std::span<const Axle>(bad_load)}) {
    const auto [mx, mn] = line.moving_load_extreme(axles, 10);
    EXPECT_TRUE(std::isnan(mx));
    EXPECT_TRUE(std::isnan(mn));
  }
  // A NaN sample only removes the positions that read it.
  const InfluenceLine holed = line_of({0.0, 1.0, 2.0, 3.0, 4.0}, {1.0, 2.0, kNaN, 4.0, 3.0});
  const Axle single[] = {{0.0, 1.0}};
  EXPECT_EQ(holed.moving_load_extreme(single, 4), std::make_pair(3.0, 1.0));
}

// The effect at every position, serially, in position order.
std::pair<double, double> serial_extreme(const InfluenceLine& line, std::span<const Axle> axles, std::uint64_t m) {
  double o_max = 0.0, o_min = 0.0;
  for (const Axle& a : axles) {
    o_max = std::max(o_max, a.first);
    o_min = std::min(o_min, a.first);
  }
  const double r0 = line.x.front() - o_max, range = line.x.back() - o_min - r0;
  double mx = -INFINITY, mn = INFINITY;
  for (std::uint64_t k = 0; k <= m; ++k) {
    const double r = r0 + static_cast<double>(k) * range / static_cast<double>(m);
    double s = 0.0;
    for (const Axle& a : axles) s += a.second * line.il_at(r + a.first);
    mx = std::max(mx, s);
    mn = std::min(mn, s);
  }
  return {mx, mn};
}

// The longer the convoy, the fewer positions between two looks for Ctrl-C and, past a few
// thousand axles, in a task (down to one): every count of axles sweeps every position once.
TEST(InfluenceLineConvoy, ManyPositionsMatchASerialSweep) {
  std::vector<double> x, v;
  for (int i = 0; i <= 400; ++i) {
    x.push_back(0.25 * i);
    v.push_back(std::sin(0.07 * i) * std::cos(0.011 * i * i));
  }
  const InfluenceLine line = line_of(x, v);
  struct Case {
    int axles;
    std::uint64_t steps;  // many tasks, the last one partial
  };
  for (const Case c : {Case{30, 20011}, Case{2000, 1001}, Case{20000, 1001}, Case{300007, 6}}) {
    SCOPED_TRACE(c.axles);
    std::vector<Axle> axles;
    for (int a = 0; a < c.axles; ++a) axles.push_back({-1.5 * a * 30 / c.axles, 1.0 + 0.1 * (a % 30)});
    EXPECT_EQ(line.moving_load_extreme(axles, c.steps), serial_extreme(line, axles, c.steps));
  }
}

}  // namespace
