// Scattered influence surfaces of a model against the grid surface of the same deck, refusals
// passed on from the influence line, and wheel-pattern sweeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/influence/influence_surface.hpp"
#include "brq_analysis/scatter/scattered_surface.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::AnalysisError;
using brq_analysis::InfluenceSurface;
using brq_analysis::Wheel;
using brq_analysis::scatter::Point;
using brq_analysis::scatter::ScatteredInfluenceSurface;
namespace inf = brq_analysis::influence;
using Grid = std::vector<std::vector<std::uint64_t>>;

constexpr std::size_t kDz = 2, kMy = 4;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const brq_analysis::InfluenceEffect kMidGirderMoment = inf::BarForce{kMy, 9, 0.5};

TEST(ScatterInfluence, EqualsTheGridSurfaceAtEveryNodeAndAlongGridLines) {
  const Deck deck;
  const InfluenceSurface grid = brq_analysis::influence_surface(deck.b.model, kMidGirderMoment, deck.grid, kDz);
  const ScatteredInfluenceSurface s =
      brq_analysis::scatter::scattered_influence_surface(deck.b.model, kMidGirderMoment, deck.flat, kDz);
  ASSERT_EQ(s.points().size(), deck.flat.size());
  ASSERT_EQ(s.values(), grid.values);  // same node order as the flattened grid
  EXPECT_EQ(s.triangles().size(), 24u);
  double largest = 0.0;
  for (std::size_t r = 0; r < grid.ys.size(); ++r)
    for (std::size_t c = 0; c < grid.xs.size(); ++c) {
      const double x = grid.xs[c], y = grid.ys[r];
      EXPECT_EQ(s.points()[r * grid.xs.size() + c], (Point{x, y}));
      EXPECT_NEAR(s.at(x, y), grid.at(x, y), 1e-12) << r << " " << c;
      largest = std::max(largest, std::abs(grid.at(x, y)));
      // Grid lines are triangle edges, where both surfaces interpolate linearly.
      if (c + 1 < grid.xs.size()) {
        EXPECT_NEAR(s.at(x + 0.3, y), grid.at(x + 0.3, y), 1e-12);
      }
      if (r + 1 < grid.ys.size()) {
        EXPECT_NEAR(s.at(x, y + 0.7), grid.at(x, y + 0.7), 1e-12);
      }
    }
  EXPECT_GT(largest, 0.1);
  EXPECT_EQ(s.at(-0.5, 1.0), 0.0);
  EXPECT_EQ(s.at(3.0, 4.5), 0.0);
}

TEST(ScatterInfluence, ARepeatedNodeGivesTwoSamplesAtOnePlace) {
  const Deck deck;
  std::vector<std::uint64_t> nodes = deck.flat;
  nodes.insert(nodes.begin() + 3, deck.flat[10]);
  const ScatteredInfluenceSurface s =
      brq_analysis::scatter::scattered_influence_surface(deck.b.model, kMidGirderMoment, nodes, kDz);
  ASSERT_EQ(s.points().size(), nodes.size());
  EXPECT_EQ(s.points()[3], s.points()[11]);
  EXPECT_EQ(s.values()[3], s.values()[11]);
  for (const auto& t : s.triangles()) EXPECT_EQ(std::count(t.begin(), t.end(), 11u), 0);
}

TEST(ScatterInfluence, InfluenceLineRefusalsPassUnchanged) {
  const Deck deck;
  struct Case {
    std::vector<std::uint64_t> nodes;
    std::size_t load_comp;
  };
  const std::vector<Case> cases = {{{1, 2, 999}, kDz}, {deck.flat, 6}};
  for (const Case& c : cases) {
    std::string expected;
    try {
      brq_analysis::influence_line(deck.b.model, kMidGirderMoment, c.nodes, c.load_comp);
    } catch (const AnalysisError& e) {
      expected = e.what();
    }
    ASSERT_FALSE(expected.empty());
    try {
      brq_analysis::scatter::scattered_influence_surface(deck.b.model, kMidGirderMoment, c.nodes, c.load_comp);
      ADD_FAILURE() << "accepted: " << expected;
    } catch (const AnalysisError& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
}

// Corners of [0, 2] × [0, 2] with the ordinate x.
ScatteredInfluenceSurface ramp() {
  return ScatteredInfluenceSurface::from_samples({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {0, 2, 2, 0});
}

TEST(ScatterPlacement, SingleWheelVisitsTheCornersOfALinearField) {
  // 2 + 3x − 5y over [0, 2] × [0, 1]: extremes 8 at (2, 0) and −3 at (0, 1).
  std::vector<Point> pts = {{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0.7, 0.4}, {1.3, 0.55}};
  std::vector<double> values;
  for (const Point& p : pts) values.push_back(2.0 + 3.0 * p[0] - 5.0 * p[1]);
  const auto s = ScatteredInfluenceSurface::from_samples(pts, values);
  const Wheel wheel{0.0, 0.0, 1.0};
  struct Case {
    std::uint64_t steps_x, steps_y;
  };
  for (const Case c : {Case{1, 1}, Case{0, 0}, Case{4, 2}, Case{10, 5}}) {
    const auto [mx, mn] = s.place_pattern_extreme({&wheel, 1}, c.steps_x, c.steps_y);
    EXPECT_NEAR(mx, 8.0, 1e-12) << c.steps_x << " " << c.steps_y;
    EXPECT_NEAR(mn, -3.0, 1e-12) << c.steps_x << " " << c.steps_y;
  }
}

TEST(ScatterPlacement, TwoWheelsInBothDirections) {
  const auto s = ramp();
  // Forward the reference point sweeps x = −1, 0, 1, 2: effects 0, −1, 0, 4 (wheels off the deck
  // count 0). Mirrored it sweeps x = 0 … 3: effects 0, 2, 3, −2.
  const std::vector<Wheel> pattern = {{0.0, 0.0, 2.0}, {1.0, 0.0, -1.0}};
  const auto forward = s.place_pattern_extreme(pattern, 3, 1);
  EXPECT_NEAR(forward.first, 4.0, 1e-12);
  EXPECT_NEAR(forward.second, -1.0, 1e-12);
  const auto one_way = s.convoy_extreme(pattern, 3, 1, false);
  EXPECT_EQ(one_way, forward);
  const auto both = s.convoy_extreme(pattern, 3, 1, true);
  EXPECT_NEAR(both.first, 4.0, 1e-12);
  EXPECT_NEAR(both.second, -2.0, 1e-12);
  // A pattern symmetric in dx reads the same both ways.
  const std::vector<Wheel> symmetric = {{-0.5, 0.0, 1.0}, {0.5, 0.0, 1.0}, {0.0, 0.3, -0.4}};
  EXPECT_EQ(s.convoy_extreme(symmetric, 7, 3, true), s.convoy_extreme(symmetric, 7, 3, false));
}

TEST(ScatterPlacement, TransverseOffsetsSweepFromTouchingTheFirstRowToLeavingTheLast) {
  // Corners of [0, 2] × [0, 2] with the ordinate y. Wheels at dy = 0 and dy = 1: the reference
  // point sweeps y = −1, 0, 1, 2 with effects 0, 1, 3, 2 (a wheel beyond the deck counts 0); x
  // only runs along the deck edges x = 0 and x = 2, which belong to the triangles.
  const auto s = ScatteredInfluenceSurface::from_samples({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {0, 0, 2, 2});
  const std::vector<Wheel> pattern = {{0.0, 0.0, 1.0}, {0.0, 1.0, 1.0}};
  const auto [mx, mn] = s.place_pattern_extreme(pattern, 1, 3);
  EXPECT_NEAR(mx, 3.0, 1e-12);
  EXPECT_EQ(mn, 0.0);
  // A load pulling the other way turns the extremes over.
  const std::vector<Wheel> lifted = {{0.0, 0.0, -1.0}, {0.0, 1.0, -1.0}};
  const auto [lmx, lmn] = s.place_pattern_extreme(lifted, 1, 3);
  EXPECT_EQ(lmx, 0.0);
  EXPECT_NEAR(lmn, -3.0, 1e-12);
}

TEST(ScatterPlacement, EmptyPatternsAndNaNWheelsNeverReadOutOfRange) {
  const auto s = ramp();
  EXPECT_EQ(s.place_pattern_extreme({}, 10, 10), (std::pair{0.0, 0.0}));
  EXPECT_EQ(s.convoy_extreme({}, 10, 10, true), (std::pair{0.0, 0.0}));
  const std::vector<std::vector<Wheel>> nan_patterns = {
      {{kNaN, 0.0, 1.0}},
      {{0.0, 0.0, 1.0}, {0.0, kNaN, 1.0}},
      {{0.5, 0.0, kNaN}},
  };
  for (const auto& pattern : nan_patterns) {
    for (const bool both : {false, true}) {
      const auto [mx, mn] = s.convoy_extreme(pattern, 20, 10, both);
      EXPECT_TRUE(std::isnan(mx));
      EXPECT_TRUE(std::isnan(mn));
    }
  }
}

}  // namespace
