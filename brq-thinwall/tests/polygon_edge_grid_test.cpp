// The grid-based boundary tests against the all-pairs loops they replace: the same answers on
// touching, collinear and repeated-vertex boundaries, random rings on a lattice and in general
// position, and extreme coordinates; and a number of candidate pairs that grows with the
// vertices, not with their square.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "brq_testing/host_stop.hpp"
#include "polygon/edge_grid.hpp"
#include "polygon/indexed_boundary.hpp"
#include "polygon/segments.hpp"
#include "polygon/void_boxes.hpp"

namespace brq_thinwall::polygon {
namespace {

using Ring = std::vector<Point>;

// --- the all-pairs loops, kept as the reference ----------------------------------------------

Ring without_repeats(const Ring& ring) {
  auto same = [](Point p, Point q) { return p.y == q.y && p.z == q.z; };
  Ring out;
  for (const Point& p : ring)
    if (out.empty() || !same(out.back(), p)) out.push_back(p);
  while (out.size() > 1 && same(out.back(), out.front())) out.pop_back();
  return out;
}

bool all_pairs_self_intersecting(const Ring& ring) {
  const Ring b = without_repeats(ring);
  const std::size_t n = b.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (segments_meet(b[i], b[(i + 1) % n], b[j], b[(j + 1) % n])) return true;
    }
  return false;
}

bool all_pairs_meet(const Ring& a, const Ring& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j)
      if (segments_meet(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return true;
  return false;
}

// Two voids overlap or nest: their edges meet, or the first vertex of one is inside the other.
bool all_pairs_voids_overlap(const Ring& v, const Ring& u) {
  return all_pairs_meet(v, u) || inside_even_odd(v[0], u) || inside_even_odd(u[0], v);
}

bool all_edges_on_boundary(Point p, const Ring& b) {
  for (std::size_t i = 0; i < b.size(); ++i)
    if (on_segment(p, b[i], b[(i + 1) % b.size()])) return true;
  return false;
}

// --- fixtures ---------------------------------------------------------------------------------

Ring circle(std::size_t n, double r = 1.0, double cy = 0.0, double cz = 0.0) {
  Ring ring;
  for (std::size_t k = 0; k < n; ++k) {
    const double t = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    ring.push_back({cy + r * std::cos(t), cz + r * std::sin(t)});
  }
  return ring;
}

// Vertices on a small lattice: many exactly collinear, touching and repeated points.
Ring lattice_ring(std::mt19937_64& bits, std::size_t n, int side) {
  std::uniform_int_distribution<int> coordinate(0, side);
  Ring ring;
  for (std::size_t k = 0; k < n; ++k) ring.push_back({double(coordinate(bits)), double(coordinate(bits))});
  return ring;
}

// A star-shaped ring around a centre: simple unless two radii make it touch.
Ring star(std::mt19937_64& bits, std::size_t n, double scale) {
  std::uniform_real_distribution<double> radius(0.2, 1.0);
  Ring ring;
  for (std::size_t k = 0; k < n; ++k) {
    const double t = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    const double r = radius(bits);
    ring.push_back({scale * r * std::cos(t), scale * r * std::sin(t)});
  }
  return ring;
}

// A fine arc closed through a few far lattice points: long edges among short ones, crossing the
// arc at times.
Ring arc_with_far_points(std::mt19937_64& bits, std::size_t n) {
  std::uniform_int_distribution<int> far(-6, 6), count(1, 3);
  Ring ring;
  for (std::size_t k = 0; k < n; ++k) {
    const double t = std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    ring.push_back({std::cos(t), std::sin(t)});
  }
  for (int k = count(bits); k > 0; --k) ring.push_back({double(far(bits)), double(far(bits))});
  return ring;
}

// Ribs of random depths under a slab, ends of fine arcs: many long sides among short edges, on
// several grids. Now and then the last corner of a rib's end is moved onto the next rib's side,
// so that the ring touches itself at that one point.
Ring random_ribs(std::mt19937_64& bits, std::size_t ribs) {
  std::uniform_int_distribution<int> depth(1, 6), reach(0, 3 * static_cast<int>(ribs));
  std::vector<double> depths(ribs + 1);
  for (double& d : depths) d = 10.0 * depth(bits);
  Ring ring{{0.0, 1.0}};
  for (std::size_t k = 0; k < ribs; ++k) {
    const double y = static_cast<double>(k), d = depths[k];
    ring.insert(ring.end(), {{y, 0.0}, {y, -d}, {y + 0.125, -d - 0.1}, {y + 0.25, -d - 0.15}, {y + 0.375, -d - 0.1}});
    if (k + 1 < ribs && reach(bits) == 0)
      ring.push_back({y + 1.0, -0.5 * std::min(d, depths[k + 1])});
    else
      ring.push_back({y + 0.5, -d});
    ring.push_back({y + 0.5, 0.0});
  }
  ring.push_back({static_cast<double>(ribs), 1.0});
  return ring;
}

void expect_same_answers(const Ring& a, const Ring& b, const std::string& what) {
  EXPECT_EQ(self_intersecting(a), all_pairs_self_intersecting(a)) << what;
  const IndexedBoundary indexed(b);
  EXPECT_EQ(indexed.met_by(a), all_pairs_meet(a, b)) << what;
  Ring probes = a;
  for (std::size_t i = 0; i < a.size(); ++i)  // edge midpoints: on an edge of b at times
    probes.push_back({0.5 * (a[i].y + a[(i + 1) % a.size()].y), 0.5 * (a[i].z + a[(i + 1) % a.size()].z)});
  for (const Point& p : probes) {
    EXPECT_EQ(indexed.on_boundary(p), all_edges_on_boundary(p, b)) << what;
    EXPECT_EQ(indexed.inside_even_odd(p), inside_even_odd(p, b)) << what;
  }
}

// --- cases ------------------------------------------------------------------------------------

TEST(PolygonEdgeGrid, SmallBoundariesAnswerAsEveryPair) {
  struct Case {
    const char* what;
    Ring ring;
    bool intersects;
  } cases[] = {
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false},
      {"collinear triangle", {{0, 0}, {1, 0}, {2, 0}}, false},
      {"figure-eight", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, true},
      {"vertex touching an edge", {{0, 0}, {4, 0}, {4, 2}, {2, 0}, {0, 2}}, true},
      {"vertex visited twice", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}, true},
      {"edge folding back on itself", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {2, 1}, {0, 1}}, true},
      {"collinear edges overlapping", {{0, 0}, {4, 0}, {4, 1}, {3, 0}, {1, 0}, {0, 1}}, true},
      {"repeated and closing vertices", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, false},
      {"points along each side", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}, false},
      {"spike back to a vertex", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}, {0, 2}}, true},
      // Points on a line of a slope no double holds: edges two apart are apart, though their
      // orientation signs round to a crossing.
      {"sloped side through four points",
       {{1.8192160031289473, 3.643187088594071},
        {3.7574886299238885, 7.524798615740537},
        {6.737002528633037, 13.491614292050498},
        {9.103899433198261, 18.23159471653783},
        {20.0, 0.0}},
       false},
  };
  const Ring square{{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}};
  for (const Case& c : cases) {
    EXPECT_EQ(self_intersecting(c.ring), c.intersects) << c.what;
    expect_same_answers(c.ring, square, c.what);
    expect_same_answers(square, c.ring, c.what);
  }
}

TEST(PolygonEdgeGrid, RandomRingsAnswerAsEveryPair) {
  std::mt19937_64 bits(9114);
  std::size_t simple = 0, crossing = 0;
  for (int trial = 0; trial < 480; ++trial) {
    const std::size_t n = 3 + trial % 40;
    const Ring a = trial % 4 == 0 ? lattice_ring(bits, n, 6)
                   : trial % 4 == 1 ? star(bits, n, 1e3)
                   : trial % 4 == 2 ? arc_with_far_points(bits, 20 * n)
                                    : random_ribs(bits, 4 * n);
    const Ring b = trial % 3 == 0   ? lattice_ring(bits, 3 + trial % 7, 6)
                   : trial % 3 == 1 ? arc_with_far_points(bits, 5 + trial % 30)
                                    : random_ribs(bits, 1 + trial % 20);
    (self_intersecting(a) ? crossing : simple) += 1;
    expect_same_answers(a, b, "trial " + std::to_string(trial));
  }
  EXPECT_GT(simple, 100u);  // both answers are exercised
  EXPECT_GT(crossing, 100u);
}

TEST(PolygonEdgeGrid, ExtremeCoordinates) {
  const double big = 1e308, tiny = 4e-323;
  const Ring wide{{-big, -big}, {big, -big}, {big, big}, {-big, big}};
  const Ring bow{{-big, -big}, {big, big}, {big, -big}, {-big, big}};
  const Ring flat{{0, 0}, {tiny, 0}, {tiny, tiny}, {0, tiny}};
  const Ring thin_bow{{0, 0}, {tiny, tiny}, {tiny, 0}, {0, tiny}};
  for (const Ring& r : {wide, bow, flat, thin_bow}) {
    expect_same_answers(r, wide, "extreme");
    expect_same_answers(r, flat, "extreme");
  }
  EXPECT_FALSE(self_intersecting(wide));
  EXPECT_TRUE(self_intersecting(bow));
  EXPECT_TRUE(self_intersecting(thin_bow));
}

// A fine arc over `turn` radians, closed by a chord unless it is a whole circle.
Ring arc(std::size_t n, double turn) {
  Ring ring;
  for (std::size_t k = 0; k < n; ++k) {
    const double t = turn * static_cast<double>(k) / static_cast<double>(n - 1);
    ring.push_back({std::cos(t), std::sin(t)});
  }
  return ring;
}

std::size_t candidate_pairs(const Ring& ring) {
  std::size_t pairs = 0;
  EdgeCells(ring_edges(ring)).any_pair([&](std::size_t, std::size_t) { return ++pairs, false; });
  return pairs;
}

// Candidate pairs of a circle and of a half disc (its chord spans the arc): a few per edge, four
// times as many at four times the vertices (all pairs would be sixteen times).
TEST(PolygonEdgeGrid, WorkGrowsWithTheVertices) {
  for (const bool half : {false, true}) {
    const auto ring = [&](std::size_t n) { return half ? arc(n, std::numbers::pi) : circle(n); };
    const std::size_t small = candidate_pairs(ring(10'000)), large = candidate_pairs(ring(40'000));
    EXPECT_LT(small, 4 * 10'000u) << half;
    EXPECT_LT(large, 4.5 * static_cast<double>(small)) << half;
  }

  // A hollow circle: each void edge and vertex meets a few exterior edges; so too at subnormal
  // coordinates, where the inverse of a cell's width would overflow.
  for (const auto& [n, r] : {std::pair{10'000u, 1.0}, {40'000u, 1.0}, {10'000u, 1e-310}}) {
    const Ring outer = circle(n, r), inner = circle(n, 0.5 * r, 0.01 * r, -0.02 * r);
    const EdgeCells cells(ring_edges(outer));
    const EdgeRows rows(ring_edges(outer));
    std::size_t near = 0, across = 0;
    for (const Edge& e : ring_edges(inner)) {
      cells.any_near(e, [&](std::size_t) { return ++near, false; });
      rows.each_in_row(e.a.z, [&](std::size_t) { ++across; });
    }
    EXPECT_LT(near, 4 * n) << n << " " << r;
    EXPECT_LT(across, 8 * n) << n << " " << r;
    EXPECT_LT(candidate_pairs(outer), 4 * n) << n << " " << r;
  }
}

// A slab with deep ribs 0.5 wide and 1 apart, each ending in a fine arc: a fifth of its edges
// are long sides, each with a few short edges near it.
Ring ribbed_slab(std::size_t ribs) {
  Ring ring{{0.0, 1.0}};
  for (std::size_t k = 0; k < ribs; ++k) {
    const double y = static_cast<double>(k);
    ring.push_back({y, 0.0});
    for (int f = 0; f <= 8; ++f) {
      const double t = std::numbers::pi * (1.0 - f / 8.0);
      ring.push_back({y + 0.25 + 0.25 * std::cos(t), -50.0 - 0.25 * std::sin(t)});
    }
    ring.push_back({y + 0.5, 0.0});
  }
  ring.push_back({static_cast<double>(ribs), 1.0});
  return ring;
}

// The self-intersection test looks for Ctrl-C once every 4,096 candidates, so its looks count
// its work: four times the ribs, about four times the looks (comparing each long side with every
// edge would make sixteen times as many). A ray through the slab, over the ribs or under them
// (the slab turned over), meets none of their sides, though they fill every row.
TEST(PolygonEdgeGrid, WorkOfLongEdgesGrowsWithTheVertices) {
  std::vector<int> looks;
  for (const std::size_t ribs : {1'000u, 4'000u}) {
    const brq_testing::StopAtLook count(0);
    EXPECT_FALSE(self_intersecting(ribbed_slab(ribs))) << ribs;
    looks.push_back(brq_testing::StopAtLook::looks());
  }
  EXPECT_GT(looks[0], 10);
  EXPECT_LT(looks[1], 4.5 * looks[0]);

  for (const double side : {1.0, -1.0}) {
    Ring slab = ribbed_slab(4'000);
    for (Point& p : slab) p.z *= side;
    const EdgeRows rows(ring_edges(slab));
    std::size_t across = 0;
    rows.each_in_row(0.5 * side, [&](std::size_t) { ++across; });
    EXPECT_LT(across, 10u) << side;
  }
}

// Voids on a lattice (apart, touching, overlapping, nested) and slivers a unit of rounding inside
// another: the first earlier void that overlaps each one is found among its neighbours by box as
// among all earlier voids.
TEST(PolygonEdgeGrid, VoidNeighboursHoldEveryOverlap) {
  // A vertex one unit of rounding right of a triangle's box, which the ray cast counts inside:
  // the crossing abscissa of the edge ending at the triangle's right corner rounds past it.
  const Ring u{{0.07844693774162126, 0.3556609545011846}, {-0.421389664506147, 0.922955977900167},
               {-0.9, 0.3556609545011846}};
  const Point p{std::nextafter(0.07844693774162126, 1.0), 0.3556609545011846};
  const Ring v{p, {p.y + 0.1, p.z - 0.05}, {p.y + 0.1, p.z + 0.05}};
  ASSERT_TRUE(all_pairs_voids_overlap(v, u));
  const std::vector<Ring> pair{u, v};
  EXPECT_EQ(VoidBoxes(pair).earlier_neighbours(1), std::vector<std::size_t>{0});
  EXPECT_TRUE(VoidBoxes(pair).overlap(1, 0));

  std::mt19937_64 bits(8114);
  std::uniform_int_distribution<int> corner(0, 40), size(1, 6), shape(0, 2);
  std::size_t overlaps = 0;
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<Ring> voids;
    for (int k = 0; k < 60; ++k) {
      const double y = corner(bits) * 0.1, z = corner(bits) * 0.1, s = size(bits) * 0.1;
      switch (shape(bits)) {
        case 0: voids.push_back({{y, z}, {y + s, z}, {y + s, z + s}, {y, z + s}}); break;
        case 1: voids.push_back({{y, z}, {y + s, z + 0.5 * s}, {y, z + s}}); break;
        default: {  // a sliver whose tip lies a unit of rounding inside the last void's first corner
          const Ring& last = voids.empty() ? Ring{{1, 1}, {2, 1}, {2, 2}} : voids.back();
          const Point tip{std::nextafter(last[0].y, 10.0), last[0].z + 0.05};
          voids.push_back({tip, {tip.y - s, tip.z - 0.01}, {tip.y - s, tip.z + 0.01}});
        }
      }
    }
    const VoidBoxes boxes(voids);
    for (std::size_t n = 0; n < voids.size(); ++n) {
      std::size_t first_of_all = n, first_near = n;
      for (std::size_t m = 0; m < n && first_of_all == n; ++m)
        if (all_pairs_voids_overlap(voids[n], voids[m])) first_of_all = m;
      for (const std::size_t m : boxes.earlier_neighbours(n))
        if (first_near == n && boxes.overlap(n, m)) first_near = m;
      EXPECT_EQ(first_near, first_of_all) << "trial " << trial << ", void " << n;
      overlaps += first_of_all < n;
    }
  }
  EXPECT_GT(overlaps, 500u);
}

}  // namespace
}  // namespace brq_thinwall::polygon
