// Scattered surfaces from samples: refusals, the bucket grid, barycentric look-up against a
// linear field and against a scan of every triangle, points off the deck, NaN coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "brq_analysis/scatter/scattered_surface.hpp"

namespace {

using brq_analysis::scatter::Point;
using brq_analysis::scatter::ScatteredInfluenceSurface;
using brq_analysis::scatter::ScatterError;
using brq_analysis::scatter::Triangle;
using brq_analysis::scatter::TriangleId;
using brq_analysis::scatter::TriGrid;

// Used for NaN coordinates and values, for points far off the deck, and as an unlimited edge
// length.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Piecewise-linear interpolation over any triangulation must reproduce this field exactly inside
// the hull.
double linear(const Point& p) { return 2.0 + 3.0 * p[0] - 5.0 * p[1]; }

ScatteredInfluenceSurface linear_surface(std::vector<Point> points) {
  std::vector<double> values;
  for (const Point& p : points) values.push_back(linear(p));
  return ScatteredInfluenceSurface::from_samples(std::move(points), std::move(values));
}

// Corners of the unit square, values 1, 2, 3, 4.
ScatteredInfluenceSurface unit_square() {
  // Values 1 to 4 are listed in corner order, so (0,0) reads 1 and (1,1) reads 3.
  return ScatteredInfluenceSurface::from_samples({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 2, 3, 4});
}

// An irregular deck: a skewed, jittered 9 × 6 mesh over a 40 × 12 plan.
std::vector<Point> irregular_deck() {
  // The fixed seed keeps the deck, and every expectation on it, the same run to run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-0.35, 0.35);
  std::vector<Point> pts;
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 6; ++j) {
      // Each row j shifts right by 0.8·j (the skew) and every coordinate moves by up to ±0.35,
      // giving 54 points over about 44 × 12.
      const double x = 5.0 * i + 0.8 * j + jitter(rng), y = 2.4 * j + jitter(rng);
      pts.push_back({x, y});
    }
  return pts;
}

// The value of the first triangle of the whole list that answers: what the bucket grid must
// reproduce, since a cell keeps its triangles in triangle order.
std::optional<double> first_answer_by_scan(const ScatteredInfluenceSurface& s, double x, double y) {
  // Returns the first triangle in list order that answers at (x, y), or nothing if none does.
  for (const Triangle& t : s.triangles())
    if (const auto v = s.eval_tri(t, x, y)) return v;
  return std::nullopt;
}

TEST(ScatterSamples, RefusesMismatchedLengthsAndNonFiniteCoordinates) {
  struct Case {
    std::vector<Point> points;
    std::vector<double> values;
    std::string message;
  };
  // The length mismatch is reported as "N points but M values". A non-finite coordinate is
  // reported with its index and both coordinates, NaN and ±inf printed by name.
  const std::vector<Case> cases = {
      {{{0, 0}, {1, 0}, {0, 1}}, {1, 2}, "scattered influence surface: 3 points but 2 values"},
      {{{0, 0}}, {}, "scattered influence surface: 1 points but 0 values"},
      {{{0, 0}, {kNaN, 0}, {0, 1}}, {1, 2, 3},
       "scattered influence surface: point 1 has a non-finite coordinate (NaN, 0)"},
      {{{0, 0}, {1, 0}, {0.5, -kInf}}, {1, 2, 3},
       "scattered influence surface: point 2 has a non-finite coordinate (0.5, -inf)"},
      {{{kInf, kInf}}, {1}, "scattered influence surface: point 0 has a non-finite coordinate (inf, inf)"},
  };
  for (const Case& c : cases) {
    try {
      ScatteredInfluenceSurface::from_samples(c.points, c.values);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const ScatterError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// The NaN value at (3, 0) is accepted. Only the triangle reaching it reads NaN at (2, 0.2), while
// the square still reads 1.
TEST(ScatterSamples, NonFiniteValuesAreKeptAndOnlyTheirTrianglesReadNaN) {
  const auto s = ScatteredInfluenceSurface::from_samples({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {3, 0}},
                                                         {1, 1, 1, 1, kNaN});
  EXPECT_EQ(s.at(0.5, 0.5), 1.0);
  EXPECT_TRUE(std::isnan(s.at(2.0, 0.2)));
}

// Empty, single, two-point, collinear and duplicated positions all yield no triangle. The grid
// then falls back to one empty unit cell at the origin, lookups read 0, `at_within_deck` reads
// nothing, and a wheel gives extremes (0, 0).
TEST(ScatterSamples, FewerThanThreeDistinctPositionsGiveNoTriangleAndZeroEverywhere) {
  const std::vector<std::vector<Point>> cases = {
      {},
      {{1, 1}},
      {{0, 0}, {5, 5}},
      {{0, 0}, {1, 1}, {2, 2}},          // collinear
      {{0, 0}, {3, 1}, {0, 0}, {3, 1}},  // two positions, each twice
  };
  for (const auto& pts : cases) {
    const auto s = ScatteredInfluenceSurface::from_samples(pts, std::vector<double>(pts.size(), 7.0));
    EXPECT_EQ(s.points().size(), pts.size());
    EXPECT_TRUE(s.triangles().empty());
    const TriGrid& g = s.grid();
    EXPECT_EQ(g.nx, 1u);
    EXPECT_EQ(g.ny, 1u);
    ASSERT_EQ(g.cells.size(), 1u);
    EXPECT_TRUE(g.cells[0].empty());
    EXPECT_EQ(g.x0, 0.0);
    EXPECT_EQ(g.y0, 0.0);
    EXPECT_EQ(g.cell_w, 1.0);
    EXPECT_EQ(g.cell_h, 1.0);
    EXPECT_EQ(s.median_edge(), 0.0);
    for (const Point& p : pts) EXPECT_EQ(s.at(p[0], p[1]), 0.0);
    EXPECT_FALSE(s.at_within_deck(0.0, 0.0, kInf).has_value());
    const brq_analysis::Wheel wheel{0.0, 0.0, 1.0};
    const auto [mx, mn] = s.place_pattern_extreme({&wheel, 1}, 10, 10);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(mn, 0.0);
  }
  // A default-constructed surface behaves the same: 0 everywhere and no candidates.
  const ScatteredInfluenceSurface empty;
  EXPECT_EQ(empty.at(0.0, 0.0), 0.0);
  EXPECT_TRUE(empty.grid().candidates(0.0, 0.0).empty());
}

TEST(ScatterSamples, SingleTriangleHasOneCellHoldingIt) {
  // The grid origin is the bounding-box corner (2, 1). The edges are √17, √18 and √17, so the
  // median edge is √18 = hypot(3, 3).
  const auto s = ScatteredInfluenceSurface::from_samples({{2, 1}, {6, 2}, {3, 5}}, {1, 2, 3});
  ASSERT_EQ(s.triangles().size(), 1u);
  const TriGrid& g = s.grid();
  EXPECT_EQ(g.nx, 1u);
  EXPECT_EQ(g.ny, 1u);
  EXPECT_EQ(g.x0, 2.0);
  EXPECT_EQ(g.y0, 1.0);
  EXPECT_EQ(g.cells, (std::vector<std::vector<TriangleId>>{{0}}));
  EXPECT_DOUBLE_EQ(s.median_edge(), std::hypot(3.0, 3.0));
}

TEST(ScatterSamples, RepeatedNodeKeepsBothSamplesAndOnlyTheFirstIsAVertex) {
  // (1, 0) appears again at index 3 with value 99. Both samples are kept, but only index 1 is used
  // as a vertex, so (1, 0) reads 2.
  const auto s =
      ScatteredInfluenceSurface::from_samples({{0, 0}, {1, 0}, {1, 1}, {1, 0}, {0, 1}}, {1, 2, 3, 99, 4});
  EXPECT_EQ(s.points().size(), 5u);
  EXPECT_EQ(s.values(), (std::vector<double>{1, 2, 3, 99, 4}));
  ASSERT_EQ(s.triangles().size(), 2u);
  for (const Triangle& t : s.triangles()) EXPECT_EQ(std::count(t.begin(), t.end(), 3u), 0);
  EXPECT_EQ(s.at(1.0, 0.0), 2.0);
}

TEST(ScatterLookup, UnitSquareDiagonalAndEdgesOfTheTolerance) {
  const auto s = unit_square();
  ASSERT_EQ(s.triangles().size(), 2u);
  for (const Triangle& t : s.triangles()) {
    const Point& a = s.points()[t[0]];
    const Point& b = s.points()[t[1]];
    const Point& c = s.points()[t[2]];
    // A positive cross product of (b − a) and (c − a) means the vertices run counter-clockwise.
    EXPECT_GT((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]), 0.0) << "counter-clockwise";
  }
  // The shared diagonal: both triangles answer, with the same value.
  const Triangle& t0 = s.triangles()[0];
  const Triangle& t1 = s.triangles()[1];
  // Either diagonal may be chosen, so the test probes whichever one the two triangles share.
  const bool main_diagonal = std::count(t0.begin(), t0.end(), 0u) && std::count(t0.begin(), t0.end(), 2u) &&
                             std::count(t1.begin(), t1.end(), 0u) && std::count(t1.begin(), t1.end(), 2u);
  const Point on_diagonal = main_diagonal ? Point{0.3, 0.3} : Point{0.3, 0.7};
  const auto v0 = s.eval_tri(t0, on_diagonal[0], on_diagonal[1]);
  const auto v1 = s.eval_tri(t1, on_diagonal[0], on_diagonal[1]);
  ASSERT_TRUE(v0 && v1);
  EXPECT_NEAR(*v0, *v1, 1e-14);
  EXPECT_NEAR(s.at(on_diagonal[0], on_diagonal[1]), *v0, 1e-14);

  struct Case {
    double x, y;
    bool inside;
  };
  // The inside test has a small tolerance: 1e-10 below the bottom edge still counts, 1e-8 does
  // not. Points outside read 0.
  const std::vector<Case> cases = {
      {0.0, 0.0, true},    {1.0, 1.0, true},    {0.5, 0.0, true},   {0.5, -1e-10, true},
      {0.5, -1e-8, false}, {-1e-6, 0.5, false}, {1.5, 0.5, false},  {0.5, 1.0 + 1e-7, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.locate(c.x, c.y).has_value(), c.inside) << c.x << ", " << c.y;
    if (!c.inside) {
      EXPECT_EQ(s.at(c.x, c.y), 0.0);
    }
  }
  EXPECT_EQ(s.at(0.0, 0.0), 1.0);
  EXPECT_EQ(s.at(1.0, 1.0), 3.0);
  // The midpoint of the edge between values 1 and 2 reads 1.5.
  EXPECT_NEAR(s.at(0.5, 0.0), 1.5, 1e-15);
}

TEST(ScatterLookup, LinearFieldIsReproducedExactlyInsideTheHull) {
  const auto pts = irregular_deck();
  const auto s = linear_surface(pts);
  // 54 points give more than 60 triangles.
  ASSERT_GT(s.triangles().size(), 60u);
  for (const Point& p : pts) EXPECT_NEAR(s.at(p[0], p[1]), linear(p), 1e-11);
  std::mt19937 rng(11);
  // The sampling box is wider than the deck, so both hits and misses are exercised; more than 1000
  // of 4000 samples must land inside.
  std::uniform_real_distribution<double> ux(-5.0, 50.0), uy(-3.0, 15.0);
  int inside = 0;
  for (int k = 0; k < 4000; ++k) {
    const double x = ux(rng), y = uy(rng);
    const auto expected = first_answer_by_scan(s, x, y);
    const auto hit = s.locate(x, y);
    ASSERT_EQ(hit.has_value(), expected.has_value()) << x << ", " << y;
    if (!hit) {
      EXPECT_EQ(s.at(x, y), 0.0);
      continue;
    }
    ++inside;
    // Exact equality holds because the grid look-up must return the same triangle as the scan, not
    // just a close value.
    EXPECT_EQ(hit->value, *expected) << "the first answering triangle, in triangle order";
    EXPECT_NEAR(hit->value, linear({x, y}), 1e-10);
  }
  EXPECT_GT(inside, 1000);
}

TEST(ScatterLookup, PointsFarOffTheDeckLookInABorderCellAndReadZero) {
  const auto s = linear_surface(irregular_deck());
  const TriGrid& g = s.grid();
  // Cells are stored by row, x fastest: index ix + iy·nx.
  const auto border = [&](std::size_t ix, std::size_t iy) { return g.cells[ix + iy * g.nx]; };
  struct Case {
    double x, y;
    std::size_t ix, iy;
  };
  // Points far outside, including infinities, are clamped to the nearest border cell, then find no
  // triangle and read 0.
  const std::vector<Case> cases = {
      {-1e9, -1e9, 0, 0},
      {1e9, -1e9, g.nx - 1, 0},
      {1e300, 1e300, g.nx - 1, g.ny - 1},
      {-kInf, kInf, 0, g.ny - 1},
      {kInf, 0.0, g.nx - 1, 0},
  };
  for (const Case& c : cases) {
    const auto ids = g.candidates(c.x, c.y);
    const auto expected = border(c.ix, c.iy);
    EXPECT_TRUE(std::equal(ids.begin(), ids.end(), expected.begin(), expected.end())) << c.x << ", " << c.y;
    EXPECT_FALSE(s.locate(c.x, c.y).has_value());
    EXPECT_EQ(s.at(c.x, c.y), 0.0);
  }
}

TEST(ScatterLookup, NaNCoordinatesReadNaNAndNeverLeaveTheGrid) {
  const auto s = unit_square();
  // A NaN coordinate reads NaN, not the 0 of a point off the deck, even though no triangle answers
  // it.
  EXPECT_TRUE(std::isnan(s.at(kNaN, 0.5)));
  EXPECT_TRUE(std::isnan(s.at(0.5, kNaN)));
  EXPECT_TRUE(std::isnan(s.at(kNaN, kNaN)));
  // `at_within_deck` likewise returns a NaN value rather than no value.
  const auto within = s.at_within_deck(kNaN, 0.5, 10.0);
  ASSERT_TRUE(within.has_value());
  EXPECT_TRUE(std::isnan(*within));
  for (const Triangle& t : s.triangles()) EXPECT_FALSE(s.eval_tri(t, kNaN, 0.5).has_value());
  // The cell look-up reads NaN as the first column and row.
  const auto ids = s.grid().candidates(kNaN, kNaN);
  EXPECT_TRUE(std::equal(ids.begin(), ids.end(), s.grid().cells[0].begin(), s.grid().cells[0].end()));
}

TEST(ScatterLookup, TrianglesNamingMissingPointsOrDegenerateNeverAnswer) {
  const auto s = unit_square();
  // Index 4 is past the four points, so this triangle never answers.
  EXPECT_FALSE(s.eval_tri({0, 1, 4}, 0.5, 0.1).has_value());
  EXPECT_FALSE(s.eval_tri({0, 1, 0}, 0.0, 0.0).has_value());  // zero area
  // A missing vertex makes the longest edge NaN. Triangle 0-1-2 of the square has the diagonal √2
  // as its longest edge.
  EXPECT_TRUE(std::isnan(ScatteredInfluenceSurface::tri_longest_edge(s.points(), {0, 1, 7})));
  EXPECT_DOUBLE_EQ(ScatteredInfluenceSurface::tri_longest_edge(s.points(), {0, 1, 2}), std::sqrt(2.0));
  // A sliver whose doubled area (1e-301) is below the threshold, though its edges are not short.
  const auto sliver = ScatteredInfluenceSurface::from_samples({{0, 0}, {1, 0}, {2, 1e-301}}, {1, 2, 3});
  EXPECT_FALSE(sliver.eval_tri({0, 1, 2}, 1.5, 0.0).has_value());
}

TEST(ScatterLookup, WithinDeckRefusesTrianglesThatBridgeAGap) {
  // Two unit squares 4 apart: the triangles across the gap have edges longer than 4.
  const auto s = ScatteredInfluenceSurface::from_samples(
      {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {5, 0}, {6, 0}, {6, 1}, {5, 1}}, {1, 1, 1, 1, 2, 2, 2, 2});
  // The third argument bounds the longest triangle edge that may answer. Triangles inside each
  // square pass 1.5, while those bridging the 4-wide gap do not.
  EXPECT_EQ(s.at_within_deck(0.5, 0.5, 1.5), std::optional<double>(1.0));
  EXPECT_EQ(s.at_within_deck(5.5, 0.5, 1.5), std::optional<double>(2.0));
  // Midway across the gap between values 1 and 2, the plain look-up reads 1.5.
  EXPECT_NEAR(s.at(3.0, 0.5), 1.5, 1e-12);  // the plain look-up interpolates across the gap
  EXPECT_FALSE(s.at_within_deck(3.0, 0.5, 1.5).has_value());
  EXPECT_TRUE(s.at_within_deck(3.0, 0.5, 10.0).has_value());
  EXPECT_FALSE(s.at_within_deck(3.0, 5.0, 100.0).has_value());  // outside the hull
  // A NaN edge bound refuses everything.
  EXPECT_FALSE(s.at_within_deck(0.5, 0.5, kNaN).has_value());
}

TEST(ScatterLookup, MedianEdgeIsTheMiddleLongestEdge) {
  // Unit square: both triangles have the diagonal as longest edge.
  EXPECT_DOUBLE_EQ(unit_square().median_edge(), std::sqrt(2.0));
  // A strip of triangles of different lengths: element T/2 of the ascending longest edges.
  const auto strip = ScatteredInfluenceSurface::from_samples({{0, 0}, {2, 0}, {0, 0.1}, {5, 0}, {5, 0.1}, {10, 0}},
                                                             std::vector<double>(6, 0.0));
  std::vector<double> edges;
  for (const Triangle& t : strip.triangles())
    edges.push_back(ScatteredInfluenceSurface::tri_longest_edge(strip.points(), t));
  std::sort(edges.begin(), edges.end());
  ASSERT_FALSE(edges.empty());
  // The median is element T/2 of the ascending longest edges, which is the upper middle when the
  // count is even.
  EXPECT_EQ(strip.median_edge(), edges[edges.size() / 2]);
}

TEST(ScatterGrid, CellCountStaysWithinBudgetAndEveryTriangleIsFiledWhereItLies) {
  struct Case {
    const char* name;
    std::vector<Point> points;
  };
  std::vector<Point> strip, cluster;
  // 801 points zig-zag along a 1000 × 1 strip.
  for (int i = 0; i <= 400; ++i) {  // a long thin deck: 1000 × 1
    strip.push_back({2.5 * i, 0.0});
    strip.push_back({2.5 * i + 1.25, 1.0});
  }
  // A fine cluster in one corner of a large plan: small median boxes, large extent.
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) cluster.push_back({0.01 * i + 0.003 * j, 0.01 * j});
  // Three far points stretch the plan to 1e6 while most triangles stay about 0.01 across.
  cluster.push_back({1e6, 0.0});
  cluster.push_back({0.0, 1e6});
  cluster.push_back({1e6, 1e6});
  const std::vector<Case> cases = {{"irregular", irregular_deck()}, {"strip", strip}, {"cluster", cluster}};
  for (const Case& c : cases) {
    const auto s = ScatteredInfluenceSurface::from_samples(c.points, std::vector<double>(c.points.size(), 1.0));
    const TriGrid& g = s.grid();
    const std::size_t count = s.triangles().size();
    ASSERT_GT(count, 0u) << c.name;
    EXPECT_GE(g.nx, 1u);
    EXPECT_GE(g.ny, 1u);
    // Cell count must stay at or below the larger of 4 × triangles and 64.
    EXPECT_LE(g.nx * g.ny, std::max<std::size_t>(4 * count, 64)) << c.name;
    ASSERT_EQ(g.cells.size(), g.nx * g.ny);
    EXPECT_TRUE(std::isfinite(g.cell_w) && g.cell_w > 0.0);
    EXPECT_TRUE(std::isfinite(g.cell_h) && g.cell_h > 0.0);
    // Each vertex of each triangle finds the triangle among its candidates; ids ascend per cell.
    for (std::size_t t = 0; t < count; ++t)
      for (const auto v : s.triangles()[t]) {
        const auto ids = g.candidates(s.points()[v][0], s.points()[v][1]);
        EXPECT_TRUE(std::find(ids.begin(), ids.end(), static_cast<TriangleId>(t)) != ids.end()) << c.name;
      }
    for (const auto& cell : g.cells) EXPECT_TRUE(std::is_sorted(cell.begin(), cell.end())) << c.name;
  }
}

TEST(ScatterGrid, CellSizeStartsFromTheUpperMedianBoxAndGrowsUntilTheBudgetHolds) {
  // 5 × 5 lattice of unit squares and one far corner at (100, 100): 32 unit boxes and 8 long
  // ones, so the median box is 1 × 1 and 100 × 100 cells overrun the budget 4·40 = 160. The
  // first growth √(10000/160) gives 13 × 13 = 169 cells, still too many, and the next steps
  // grow by the 5 % floor: 13 × 13 again, then 12 × 12.
  std::vector<Point> lattice;
  for (int j = 0; j <= 4; ++j)
    for (int i = 0; i <= 4; ++i) lattice.push_back({static_cast<double>(i), static_cast<double>(j)});
  lattice.push_back({100.0, 100.0});
  // Traces the grid widths: 100 / 7.91 ≈ 12.6 rounds up to 13, then 100 / 8.30 ≈ 12.05 still gives
  // 13, then 100 / 8.72 ≈ 11.5 gives 12.
  const double grown = std::sqrt(10000.0 / 160.0) * 1.05 * 1.05;
  struct Case {
    const char* name;
    std::vector<Point> points;
    std::size_t triangles, nx, ny;
    double cell_w, cell_h;
  };
  const std::vector<Case> cases = {
      // Boxes 1 × 1 and 3 × 1: element T/2 of the widths is 3, not 1.
      {"two boxes", {{0, 0}, {1, 0}, {0, 1}, {3, 0}}, 2, 1, 1, 3.0, 1.0},
      {"lattice and far corner", lattice, 40, 12, 12, grown, grown},
  };
  for (const Case& c : cases) {
    const auto s = ScatteredInfluenceSurface::from_samples(c.points, std::vector<double>(c.points.size(), 0.0));
    const TriGrid& g = s.grid();
    ASSERT_EQ(s.triangles().size(), c.triangles) << c.name;
    EXPECT_EQ(g.x0, 0.0) << c.name;
    EXPECT_EQ(g.y0, 0.0) << c.name;
    EXPECT_EQ(g.nx, c.nx) << c.name;
    EXPECT_EQ(g.ny, c.ny) << c.name;
    EXPECT_DOUBLE_EQ(g.cell_w, c.cell_w) << c.name;
    EXPECT_DOUBLE_EQ(g.cell_h, c.cell_h) << c.name;
    EXPECT_EQ(g.cells.size(), c.nx * c.ny) << c.name;
  }
}

TEST(ScatterGrid, UnitCellsOfARegularMeshHoldTheirBoxGrownByOneCell) {
  // 10 × 4 unit squares: every triangle box is 1 × 1, so the cells are unit squares too.
  std::vector<Point> pts;
  for (int j = 0; j <= 4; ++j)
    for (int i = 0; i <= 10; ++i) pts.push_back({static_cast<double>(i), static_cast<double>(j)});
  const auto s = ScatteredInfluenceSurface::from_samples(pts, std::vector<double>(pts.size(), 0.0));
  const TriGrid& g = s.grid();
  // 10 × 4 squares, two triangles each, give 80 triangles.
  ASSERT_EQ(s.triangles().size(), 80u);
  EXPECT_EQ(g.nx, 10u);
  EXPECT_EQ(g.ny, 4u);
  EXPECT_EQ(g.x0, 0.0);
  EXPECT_EQ(g.y0, 0.0);
  EXPECT_EQ(g.cell_w, 1.0);
  EXPECT_EQ(g.cell_h, 1.0);
  // A box [i, i+1] spans cells i and i+1 (its right side sits on the next cell's edge), grown to
  // i−1 … i+2 within the grid.
  const auto covers = [](std::size_t lo, std::size_t cell, std::size_t n) {
    // A box whose lower cell is `lo` covers cells lo−1 to lo+2, clamped to the grid. For example
    // lo = 0 gives 0 to 2, and lo = 9 with n = 10 gives 8 to 9.
    return (lo == 0 ? 0 : lo - 1) <= cell && cell <= std::min(lo + 2, n - 1);
  };
  for (std::size_t cy = 0; cy < g.ny; ++cy)
    for (std::size_t cx = 0; cx < g.nx; ++cx) {
      std::vector<TriangleId> expected;
      for (std::size_t t = 0; t < s.triangles().size(); ++t) {
        double min_x = kInf, min_y = kInf;
        for (const auto v : s.triangles()[t]) {
          min_x = std::min(min_x, s.points()[v][0]);
          min_y = std::min(min_y, s.points()[v][1]);
        }
        // With unit cells starting at 0, truncating a box's minimum corner gives its lower cell.
        const auto i = static_cast<std::size_t>(min_x), j = static_cast<std::size_t>(min_y);
        if (covers(i, cx, g.nx) && covers(j, cy, g.ny)) expected.push_back(static_cast<TriangleId>(t));
      }
      EXPECT_EQ(g.cells[cx + cy * g.nx], expected) << cx << ", " << cy;
    }
}

// A triangle far smaller than a cell must appear in every cell of the grid.
TEST(ScatterGrid, TrianglesTinyAgainstTheDeckAreFiledIntoEveryCell) {
  // Three points 1e-10 apart beside a 1000-wide deck.
  std::vector<Point> pts = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {500, 500}};
  pts.push_back({500.0, 200.0});
  pts.push_back({500.0 + 1e-7, 200.0});
  pts.push_back({500.0, 200.0 + 1e-7});
  const auto s = ScatteredInfluenceSurface::from_samples(pts, std::vector<double>(pts.size(), 1.0));
  const TriGrid& g = s.grid();
  ASSERT_GT(g.nx * g.ny, 1u);
  bool found_tiny = false;
  for (std::size_t t = 0; t < s.triangles().size(); ++t) {
    // Only triangles whose longest edge is at most 1e-5 are checked here, which picks out the tiny
    // one.
    if (ScatteredInfluenceSurface::tri_longest_edge(s.points(), s.triangles()[t]) > 1e-5) continue;
    found_tiny = true;
    for (const auto& cell : g.cells)
      EXPECT_TRUE(std::find(cell.begin(), cell.end(), static_cast<TriangleId>(t)) != cell.end());
  }
  EXPECT_TRUE(found_tiny);
}

}  // namespace
