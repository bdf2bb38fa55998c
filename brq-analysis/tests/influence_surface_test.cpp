// Grid influence surfaces: agreement with the influence line at the grid nodes, refusals of
// malformed grids, bilinear look-up and wheel-pattern sweeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/influence/influence_surface.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::AnalysisError;
using brq_analysis::InfluenceSurface;
using brq_analysis::Wheel;
namespace inf = brq_analysis::influence;
using Grid = std::vector<std::vector<std::uint64_t>>;

constexpr std::size_t kDz = 2, kMy = 4;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a surface straight from its axes and values, without the model. Values are row-major with
// one row per y and one column per x, so row r, column c sits at r·xs.size() + c. In small(), row
// y = 0 holds 1, 2, −3 and row y = 1 holds 4, 0, 5.
InfluenceSurface surface_of(std::vector<double> xs, std::vector<double> ys, std::vector<double> values) {
  InfluenceSurface s;
  s.xs = std::move(xs);
  s.ys = std::move(ys);
  s.values = std::move(values);
  return s;
}

// 3 columns at x = 0, 1, 2 and 2 rows at y = 0, 1.
InfluenceSurface small() { return surface_of({0.0, 1.0, 2.0}, {0.0, 1.0}, {1.0, 2.0, -3.0, 4.0, 0.0, 5.0}); }

TEST(InfluenceSurfaceBuild, EqualsTheInfluenceLineAtTheGridNodes) {
  const Deck deck;
  const brq_analysis::InfluenceEffect effect = inf::BarForce{kMy, 9, 0.5};  // middle girder, 3rd bar
  // Each row of the node grid yields one influence line, and the surface stacks them. The x axis
  // comes from the nodes of a row and y takes one value per row, giving 7 × 3 = 21 values.
  const InfluenceSurface s = brq_analysis::influence_surface(deck.b.model, effect, deck.grid, kDz);
  EXPECT_EQ(s.xs, (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(s.ys, (std::vector<double>{0, 2, 4}));
  ASSERT_EQ(s.values.size(), 21u);
  double largest = 0.0;
  for (std::size_t r = 0; r < deck.grid.size(); ++r) {
    const brq_analysis::InfluenceLine line = brq_analysis::influence_line(deck.b.model, effect, deck.grid[r], kDz);
    for (std::size_t c = 0; c < s.xs.size(); ++c) {
      EXPECT_NEAR(s.at(s.xs[c], s.ys[r]), line.il_at(s.xs[c]), 1e-12) << r << " " << c;
      // Tolerance 0: at a grid node at() must return the stored value exactly, which also pins the
      // r·7 + c layout.
      EXPECT_NEAR(s.at(s.xs[c], s.ys[r]), s.values[r * 7 + c], 0.0);
      // largest keeps the comparison from passing on an all-zero surface, where every check would
      // hold trivially.
      largest = std::max(largest, std::abs(line.values[c]));
    }
  }
  EXPECT_GT(largest, 0.1);
  // The middle girder carries more of a load on itself than of one on an edge girder.
  EXPECT_GT(std::abs(s.at(2.5, 2.0)), std::abs(s.at(2.5, 0.0)));
}

TEST(InfluenceSurfaceBuild, OneNodeGrid) {
  const Deck deck;
  const Grid one{{10}};  // x = 2, y = 2
  const InfluenceSurface s = brq_analysis::influence_surface(deck.b.model, inf::Displacement{10, kDz}, one, kDz);
  ASSERT_EQ(s.values.size(), 1u);
  EXPECT_GT(s.values[0], 0.0);
  // The single node is both ends of each axis: exactly at it the value holds, and any offset in x
  // or y falls outside and reads 0.
  EXPECT_EQ(s.at(2.0, 2.0), s.values[0]);
  EXPECT_EQ(s.at(2.0, 2.1), 0.0);
  EXPECT_EQ(s.at(1.9, 2.0), 0.0);
}

TEST(InfluenceSurfaceBuild, RefusalsNameTheirCause) {
  // Messages are compared whole, so the prefixes added as the error travels out are part of what
  // must match.
  const std::string empty = "assembly error: unsupported: influence_surface: empty node grid";
  const std::string ragged = "assembly error: unsupported: influence_surface: node grid must be rectangular";
  struct Case { const char* name; Grid grid; bool cable; std::string message; };
  // Only the first row decides emptiness, so {{}, {1, 2}} is reported as empty rather than ragged.
  const Case cases[] = {
      {"no rows", {}, false, empty},
      {"empty first row", {{}}, false, empty},
      {"empty first row, later rows full", {{}, {1, 2}}, false, empty},
      {"ragged", {{1, 2}, {3}}, false, ragged},
      {"ragged, later row longer", {{1, 2}, {3, 4, 5}}, false, ragged},
      // The grid is checked before anything of the model is looked at.
      {"grid before cables", {{1, 2}, {3}}, true, ragged},
      {"line error unchanged", {{1, 2}, {3, 99}}, false, "model error: load case 4 references missing node 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Deck deck;
    // A cable in the model must not change the outcome for a ragged grid, which shows the grid is
    // checked first.
    if (c.cable) deck.b.model.cable_elements.push_back(CableElement{1, 1, 2, 1.5, 1e5, 0.1});
    // The sentinel turns a call that does not throw into a readable mismatch instead of a silent
    // pass.
    std::string message = "no error";
    try {
      // Node 99 passes the shape checks; its error comes from building a row's line and reaches
      // the caller unchanged.
      brq_analysis::influence_surface(deck.b.model, inf::Displacement{10, kDz}, c.grid, kDz);
    } catch (const AnalysisError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message);
  }
}

TEST(InfluenceSurfaceAt, BilinearOrdinates) {
  const InfluenceSurface s = small();
  struct Case { double x, y, expected; };
  // (1.25, 0.75) lies in the cell x 1..2, y 0..1 with weights 0.25 and 0.75. Row 0 gives 0.75·2 +
  // 0.25·(−3) = 0.75 and row 1 gives 1.25, so 0.25·0.75 + 0.75·1.25 = 1.125. The nextafter cases
  // sit one ulp outside and must read 0.
  const Case cases[] = {
      {0.0, 0.0, 1.0}, {2.0, 1.0, 5.0}, {1.0, 1.0, 0.0},   // grid nodes, both ends inside
      {0.5, 0.0, 1.5}, {1.5, 1.0, 2.5}, {2.0, 0.5, 1.0},   // along grid lines
      {0.5, 0.5, (1.0 + 2.0 + 4.0 + 0.0) / 4.0},           // cell centre
      {1.25, 0.75, 0.25 * (0.75 * 2.0 + 0.25 * -3.0) + 0.75 * (0.75 * 0.0 + 0.25 * 5.0)},
      {std::nextafter(0.0, -1.0), 0.5, 0.0}, {2.0, std::nextafter(1.0, 2.0), 0.0},
      {-5.0, 0.5, 0.0}, {1.0, 7.0, 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(s.at(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(InfluenceSurfaceAt, DegenerateSurfacesAndNaN) {
  EXPECT_EQ(InfluenceSurface{}.at(0.0, 0.0), 0.0);
  // One row: interpolation along x only; one column: along y only.
  EXPECT_EQ(surface_of({0.0, 2.0}, {1.0}, {2.0, 4.0}).at(1.0, 1.0), 3.0);
  // One column at x = 3: y = 0.5 is a quarter of the way from 2 to 4, so 2.5.
  EXPECT_EQ(surface_of({3.0}, {0.0, 2.0}, {2.0, 4.0}).at(3.0, 0.5), 2.5);
  // Two rows at one y: the first row holds there.
  EXPECT_EQ(surface_of({0.0, 1.0}, {0.0, 0.0}, {1.0, 1.0, 9.0, 9.0}).at(0.5, 0.0), 1.0);
  // Too few values for the axes: nothing is read.
  EXPECT_EQ(surface_of({0.0, 1.0}, {0.0, 1.0}, {1.0, 2.0, 3.0}).at(0.5, 0.5), 0.0);
  const InfluenceSurface s = small();
  // A NaN coordinate gives NaN rather than 0, so it is not taken as outside, even on an empty
  // surface.
  EXPECT_TRUE(std::isnan(s.at(kNaN, 0.5)));
  EXPECT_TRUE(std::isnan(s.at(0.5, kNaN)));
  EXPECT_TRUE(std::isnan(InfluenceSurface{}.at(kNaN, 0.0)));
}

TEST(InfluenceSurfacePlacement, SweepsAndDirections) {
  const InfluenceSurface s = small();
  const Wheel single[] = {{0.0, 0.0, 1.0}};
  // steps = ncols − 1, nrows − 1 visits every grid node.
  EXPECT_EQ(s.place_pattern_extreme(single, 2, 1), std::make_pair(5.0, -3.0));
  // steps 0 behaves as 1: the corners only.
  EXPECT_EQ(s.place_pattern_extreme(single, 0, 0), s.place_pattern_extreme(single, 1, 1));
  // steps_x 0 acts as 1, so x visits 0 and 2 and y visits 0 and 1. The corners 1, −3, 4, 5 give
  // max 5, min −3.
  EXPECT_EQ(s.place_pattern_extreme(single, 0, 1), std::make_pair(5.0, -3.0));
  // An empty pattern or an empty surface yields (0, 0), not ±infinity.
  EXPECT_EQ(s.place_pattern_extreme({}, 5, 5), std::make_pair(0.0, 0.0));
  EXPECT_EQ(InfluenceSurface{}.place_pattern_extreme(single, 5, 5), std::make_pair(0.0, 0.0));

  // Two wheels 1 apart along x: reference x from −1 to 2; y from 0 to 1.
  const Wheel axle[] = {{0.0, 0.0, 1.0}, {1.0, 0.0, 10.0}};
  // Positions X = −1, 0, 1, 2 per row: row 0 gives 10, 1 + 20, 2 − 30, −3;
  // row 1 gives 40, 4 + 0, 0 + 50, 5.
  EXPECT_EQ(s.place_pattern_extreme(axle, 3, 1), std::make_pair(50.0, -28.0));
  // Mirrored (second wheel at dx = −1): X = 0..3; row 0 gives 1, 2 + 10, −3 + 20, 0 − 30;
  // row 1 gives 4, 0 + 40, 5 + 0, 0 + 50.
  EXPECT_EQ(s.convoy_extreme(axle, 3, 1, false), std::make_pair(50.0, -28.0));
  // With true the mirrored run also counts: its −3·10 = −30 at X = 3, row 0 lowers the minimum
  // below the forward −28. With false only the forward pattern counts.
  EXPECT_EQ(s.convoy_extreme(axle, 3, 1, true), std::make_pair(50.0, -30.0));
  // A pattern symmetric in dx: both directions agree.
  const Wheel sym[] = {{-0.5, 0.0, 1.0}, {0.5, 0.0, 1.0}, {0.0, 0.5, 2.0}};
  // Negating each dx maps this pattern onto itself, so the mirrored sweep adds nothing new.
  EXPECT_EQ(s.convoy_extreme(sym, 8, 4, true), s.convoy_extreme(sym, 8, 4, false));
  EXPECT_EQ(s.convoy_extreme(sym, 8, 4, false), s.place_pattern_extreme(sym, 8, 4));
}

TEST(InfluenceSurfacePlacement, NaNWheelGivesNaNWithoutReadingOutOfRange) {
  const InfluenceSurface s = small();
  const Wheel bad_dx[] = {{0.0, 0.0, 1.0}, {kNaN, 0.0, 1.0}};
  const Wheel bad_dy[] = {{0.0, kNaN, 1.0}};
  const Wheel bad_load[] = {{0.0, 0.0, kNaN}};
  // A NaN in any wheel field, even beside a valid wheel, must make both extremes NaN in both kinds
  // of sweep.
  for (auto wheels : {std::span<const Wheel>(bad_dx), std::span<const Wheel>(bad_dy), std::span<const Wheel>(bad_load)}) {
    for (const auto& [mx, mn] : {s.place_pattern_extreme(wheels, 10, 10), s.convoy_extreme(wheels, 10, 10, true)}) {
      EXPECT_TRUE(std::isnan(mx));
      EXPECT_TRUE(std::isnan(mn));
    }
  }
}

TEST(InfluenceSurfacePlacement, ManyPositionsMatchASerialSweep) {
  std::vector<double> xs, ys, values;
  for (int j = 0; j < 40; ++j) xs.push_back(0.5 * j);
  for (int i = 0; i < 7; ++i) ys.push_back(1.5 * i);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 40; ++j) values.push_back(std::sin(0.3 * j + i) * std::cos(0.05 * j * i));
  const InfluenceSurface s = surface_of(xs, ys, values);
  const std::vector<Wheel> truck = {{0.0, 0.0, 60.0}, {0.0, 2.0, 60.0}, {1.5, 0.0, 60.0},
                                    {1.5, 2.0, 60.0}, {-4.5, 1.0, 30.0}};
  // (301 + 1)·(37 + 1) = 11476 reference positions.
  const std::uint64_t mx = 301, my = 37;
  double best = -INFINITY, worst = INFINITY;
  // Each reference range runs from the first axis value minus the largest offset to the last minus
  // the smallest: dx spans −4.5..1.5 and dy 0..2.
  const double x0 = xs.front() - 1.5, xr = xs.back() + 4.5 - x0, y0 = ys.front() - 2.0, yr = ys.back() - y0;
  for (std::uint64_t ix = 0; ix <= mx; ++ix)
    for (std::uint64_t iy = 0; iy <= my; ++iy) {
      // EXPECT_EQ on the result holds only if the sweep computes start + i·range/steps in this
      // same order and sums the wheels in pattern order.
      const double X = x0 + static_cast<double>(ix) * xr / static_cast<double>(mx);
      const double Y = y0 + static_cast<double>(iy) * yr / static_cast<double>(my);
      double sum = 0.0;
      for (const Wheel& w : truck) sum += w.load * s.at(X + w.dx, Y + w.dy);
      best = std::max(best, sum);
      worst = std::min(worst, sum);
    }
  EXPECT_EQ(s.place_pattern_extreme(truck, mx, my), std::make_pair(best, worst));
}

}  // namespace
