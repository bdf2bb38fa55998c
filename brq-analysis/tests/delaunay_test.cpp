#include "brq_analysis/delaunay/delaunay.hpp"

#include "delaunay/predicates.hpp"

#include <functional>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>

namespace {

using namespace brq_analysis::delaunay;
using detail::incircle;

double area2(const Point& a, const Point& b, const Point& c) { return detail::orient(a, b, c); }

// Twice the area of the convex hull (monotone chain).
double hull_area2(std::vector<Point> pts) {
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return 0.0;
  std::vector<Point> hull(2 * pts.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && area2(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && area2(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  double a = 0.0;
  for (std::size_t i = 1; i + 1 < k - 1; ++i) a += area2(hull[0], hull[i], hull[i + 1]);
  return a;
}

// A valid Delaunay triangulation of the hull: counter-clockwise triangles, no directed edge used
// twice, every edge used once lies on the hull, areas adding up to the hull area, and no opposite
// vertex inside the circumcircle across an edge. "On the hull" and "inside" allow rounding: a
// hull point off the line of its neighbours by rounding alone may miss its sliver triangle,
// whose circumcircle holds a super-triangle vertex.
void expect_valid_delaunay(const std::vector<Point>& pts, const std::vector<Triangle>& tris) {
  double size = 0.0;
  for (const Point& p : pts) size = std::max({size, std::abs(p[0]), std::abs(p[1])});
  std::map<std::pair<Index, Index>, std::size_t> owner;
  double sum = 0.0;
  for (std::size_t t = 0; t < tris.size(); ++t) {
    const auto& [a, b, c] = tris[t];
    ASSERT_TRUE(a < pts.size() && b < pts.size() && c < pts.size());
    const double area = area2(pts[a], pts[b], pts[c]);
    ASSERT_GT(area, 0.0) << "triangle " << t << " not counter-clockwise";
    sum += area;
    for (const auto& e : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
      ASSERT_TRUE(owner.emplace(e, t).second) << "edge " << e.first << "-" << e.second << " used twice";
    }
  }
  for (const auto& [e, t] : owner) {
    const Point& u = pts[e.first];
    const Point& v = pts[e.second];
    const double length = std::hypot(v[0] - u[0], v[1] - u[1]);
    const auto opposite = owner.find({e.second, e.first});
    if (opposite == owner.end()) {
      for (const Point& p : pts) {
        ASSERT_GE(area2(u, v, p), -1e-13 * length * size)
            << "open edge " << e.first << "-" << e.second << " is not on the hull";
      }
      continue;
    }
    const Triangle& other = tris[opposite->second];
    const Index far = other[0] + other[1] + other[2] - e.first - e.second;
    const Triangle& tr = tris[t];
    EXPECT_LE(incircle(pts[tr[0]], pts[tr[1]], pts[tr[2]], pts[far]), 1e-12 * std::pow(length * size, 2))
        << "edge " << e.first << "-" << e.second << " is not locally Delaunay";
  }
  const double hull = hull_area2(pts);
  EXPECT_NEAR(sum, hull, 1e-11 * hull);
}

void expect_canonical(const std::vector<Triangle>& tris) {
  for (const Triangle& t : tris) EXPECT_TRUE(t[0] < t[1] && t[0] < t[2]);
  EXPECT_TRUE(std::is_sorted(tris.begin(), tris.end()));
}

TEST(Delaunay, SmallConfigurations) {
  struct Case {
    const char* name;
    std::vector<Point> pts;
    std::vector<Triangle> want;
  };
  const Case cases[] = {
      {"counter-clockwise triple", {{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}},
      {"clockwise triple", {{0, 0}, {0, 1}, {1, 0}}, {{0, 2, 1}}},
      {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}},
      {"two points", {{0, 0}, {1, 1}}, {}},
      {"no points", {}, {}},
      {"all equal", {{2, 3}, {2, 3}, {2, 3}, {2, 3}}, {}},
      // The later copy of point 0 joins no triangle.
      {"duplicate", {{0, 0}, {4, 0}, {0, 3}, {0, 0}}, {{0, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(delaunay_hilbert(c.pts), c.want);
  }
}

TEST(Delaunay, SquareSplitsAlongOneDiagonal) {
  const std::vector<Point> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const auto tris = delaunay_hilbert(square);
  ASSERT_EQ(tris.size(), 2u);
  expect_canonical(tris);
  expect_valid_delaunay(square, tris);
  // Both triangles hold the same diagonal: 0-2 or 1-3.
  const auto has = [](const Triangle& t, Index v) { return std::find(t.begin(), t.end(), v) != t.end(); };
  const bool diag02 = has(tris[0], 0) && has(tris[0], 2) && has(tris[1], 0) && has(tris[1], 2);
  const bool diag13 = has(tris[0], 1) && has(tris[0], 3) && has(tris[1], 1) && has(tris[1], 3);
  EXPECT_TRUE(diag02 != diag13);
}

std::vector<Point> grid(int nx, int ny, double spacing, Point origin, double angle_deg) {
  const double c = std::cos(angle_deg * M_PI / 180.0), s = std::sin(angle_deg * M_PI / 180.0);
  std::vector<Point> pts;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const double x = i * spacing, y = j * spacing;
      pts.push_back({origin[0] + c * x - s * y, origin[1] + s * x + c * y});
    }
  }
  return pts;
}

// Regular grids are the worst case for a floating-point in-circle test: every cell has four
// co-circular corners, and rounding must not let two insertions disagree about them.
TEST(Delaunay, RegularGridsAreTriangulatedWholly) {
  struct Case {
    const char* name;
    int nx, ny;
    double spacing;
    Point origin;
    double angle;
    bool shuffle;
    bool axis_aligned;  // cells split into exactly two triangles
  };
  const Case cases[] = {
      {"integer grid", 12, 9, 1.0, {0, 0}, 0.0, false, true},
      {"integer grid, shuffled", 12, 9, 1.0, {0, 0}, 0.0, true, true},
      {"decimal spacing, far origin", 25, 17, 0.1, {1000.3, -50.7}, 0.0, true, true},
      {"bridge deck nodes", 41, 5, 2.5, {512345.25, 6543210.75}, 0.0, true, true},
      {"rotated 30 degrees", 20, 20, 0.7, {3.3, 1.1}, 30.0, true, false},
      {"rotated 45 degrees", 15, 15, 1.0, {0, 0}, 45.0, false, false},
      {"one row", 10, 2, 0.3, {-7.0, 2.0}, 0.0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Point> pts = grid(c.nx, c.ny, c.spacing, c.origin, c.angle);
    if (c.shuffle) std::shuffle(pts.begin(), pts.end(), std::mt19937(17));
    const auto tris = delaunay_hilbert(pts);
    expect_canonical(tris);
    expect_valid_delaunay(pts, tris);
    if (c.axis_aligned) {
      EXPECT_EQ(tris.size(), 2u * (c.nx - 1) * (c.ny - 1));
    }
    std::set<Index> used;
    for (const Triangle& t : tris) used.insert(t.begin(), t.end());
    EXPECT_EQ(used.size(), pts.size()) << "every node is a vertex";
  }
}

// Without co-circular points the Delaunay triangulation is unique: any insertion order and any
// numbering of the points give the same triangles.
TEST(Delaunay, RandomPointsGiveTheUniqueTriangulation) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-30.0, 70.0);
  std::vector<Point> pts(1500);
  for (Point& p : pts) p = {u(rng), 0.2 * u(rng)};
  const auto tris = delaunay_hilbert(pts);
  expect_canonical(tris);
  expect_valid_delaunay(pts, tris);
  EXPECT_GT(tris.size(), pts.size());

  // Insertion in input order (the scattered-surface road), brought to canonical form.
  std::vector<Index> identity(pts.size());
  std::iota(identity.begin(), identity.end(), 0);
  const auto canonical = [](std::vector<Triangle> ts) {
    for (Triangle& t : ts) std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    std::sort(ts.begin(), ts.end());
    return ts;
  };
  const auto core = delaunay_core(pts, identity);
  expect_valid_delaunay(pts, core);
  EXPECT_EQ(canonical(core), tris);

  // Renumbered input.
  std::vector<Index> perm(pts.size());
  std::iota(perm.begin(), perm.end(), 0);
  std::shuffle(perm.begin(), perm.end(), rng);
  std::vector<Point> shuffled(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) shuffled[i] = pts[perm[i]];
  std::vector<Triangle> mapped;
  for (Triangle t : delaunay_hilbert(shuffled)) {
    for (Index& v : t) v = perm[v];
    mapped.push_back(t);
  }
  EXPECT_EQ(canonical(mapped), tris);
}

TEST(Delaunay, CoreInsertsOnlyTheListedPoints) {
  const std::vector<Point> pts{{0, 0}, {4, 0}, {0, 3}, {4, 3}, {2, 1}};
  // Point 4 listed twice, point 3 never: the second insertion of 4 changes nothing.
  const std::vector<Index> order{0, 1, 2, 4, 4};
  const auto tris = delaunay_core(pts, order);
  EXPECT_EQ(tris.size(), 3u);
  for (const Triangle& t : tris) {
    EXPECT_EQ(std::count(t.begin(), t.end(), Index{3}), 0);
    EXPECT_GT(area2(pts[t[0]], pts[t[1]], pts[t[2]]), 0.0);
  }
}

TEST(Delaunay, HilbertOrderFollowsTheCurve) {
  // Quadrants in curve order: lower left, upper left, upper right, lower right.
  const std::vector<Point> corners{{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  EXPECT_EQ(hilbert_insertion_order(corners), (std::vector<Index>{3, 2, 1, 0}));
  // Equal keys keep index order.
  const std::vector<Point> same{{5, 5}, {5, 5}, {5, 5}};
  EXPECT_EQ(hilbert_insertion_order(same), (std::vector<Index>{0, 1, 2}));
  // An extent beyond the largest double must not reach the integer grid cells as NaN.
  const std::vector<Point> huge{{-1e308, 0.0}, {1e308, 0.0}, {0.0, 1e308}};
  auto huge_order = hilbert_insertion_order(huge);
  std::sort(huge_order.begin(), huge_order.end());
  EXPECT_EQ(huge_order, (std::vector<Index>{0, 1, 2}));
  // Consecutive points of a grid order are neighbours.
  const auto pts = grid(16, 16, 1.0, {0, 0}, 0.0);
  const auto order = hilbert_insertion_order(pts);
  for (std::size_t i = 1; i < order.size(); ++i) {
    const Point& a = pts[order[i - 1]];
    const Point& b = pts[order[i]];
    EXPECT_EQ(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]), 1.0) << i;
  }
}

TEST(Delaunay, RefusesWhatItCannotTriangulate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Point> with_nan{{0, 0}, {1, 0}, {nan, 1}};
  const std::vector<Point> with_inf{{0, 0}, {1, -inf}, {0, 1}};
  const std::vector<Point> fine{{0, 0}, {1, 0}, {0, 1}};
  const std::vector<Index> beyond{0, 1, 3};
  struct Case { const char* name; std::function<void()> call; std::string text; };
  const Case cases[] = {
      {"NaN, Hilbert order", [&] { hilbert_insertion_order(with_nan); },
       "delaunay point 2 has a non-finite coordinate (NaN, 1)"},
      {"NaN, triangulation", [&] { delaunay_hilbert(with_nan); },
       "delaunay point 2 has a non-finite coordinate (NaN, 1)"},
      {"infinity, core", [&] { delaunay_core(with_inf, std::vector<Index>{0, 1, 2}); },
       "delaunay point 1 has a non-finite coordinate (1, -inf)"},
      {"order beyond the points", [&] { delaunay_core(fine, beyond); },
       "delaunay insertion order entry 2 names point 3, but there are 3 points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const DelaunayError& e) {
      EXPECT_EQ(e.what(), c.text);
    }
  }
}

}  // namespace
