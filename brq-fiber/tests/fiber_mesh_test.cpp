// Voronoi fibre mesh: cells, facets and their culling, the refusals and their order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "brq_fiber/mesh/fiber_mesh.hpp"
#include "brq_fiber/mesh/mesh_error.hpp"
#include "counting_new.hpp"
#include "expect_failures.hpp"
#include "mesh_fixtures.hpp"

namespace brq_fiber::mesh {
namespace {

using testing::kUnitSquare;

// Quarter points of the unit square; all four lie on one circle about the centre, so the four
// cells meet at a single Voronoi vertex.
const std::vector<Point> kFourGerms{{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

double total(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// Each cell is a 0.25 quadrant. Interior facets come sorted by (i, j) and only side-by-side pairs
// share one, 0.5 long with germs 0.5 apart. Each cell meets two sides in 0.5 facets whose distance
// is the germ's gap of 0.25 to that side.
TEST(FiberMeshBuild, UnitSquareWithFourCoCircularGerms) {
  const FiberMesh m = FiberMesh::build(kUnitSquare, kFourGerms, 0.0);
  for (double a : m.areas) EXPECT_NEAR(a, 0.25, 1e-15);
  const std::pair<std::size_t, std::size_t> pairs[] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}};
  ASSERT_EQ(m.interior_facets.size(), 4u);  // the diagonal pair meets in a point only
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(m.interior_facets[k].i, pairs[k].first);
    EXPECT_EQ(m.interior_facets[k].j, pairs[k].second);
    EXPECT_NEAR(m.interior_facets[k].length, 0.5, 1e-15);
    EXPECT_DOUBLE_EQ(m.interior_facets[k].distance, 0.5);
  }
  ASSERT_EQ(m.boundary_facets.size(), 8u);
  for (const BoundaryFacet& f : m.boundary_facets) {
    EXPECT_NEAR(f.length, 0.5, 1e-15);
    EXPECT_DOUBLE_EQ(f.distance, 0.25);
  }
  EXPECT_EQ(m.boundary_facets[0].cell, 0u);
  EXPECT_EQ(m.boundary_facets[0].edge, 0u);
  EXPECT_EQ(m.boundary_facets[1].cell, 0u);
  EXPECT_EQ(m.boundary_facets[1].edge, 3u);
  EXPECT_EQ(m.on_boundary, std::vector<bool>(4, true));
  // The value a zero min_facet resolves to for the unit square is 1e-12·√2.
  EXPECT_DOUBLE_EQ(m.facet_floor, 1e-12 * std::sqrt(2.0));
  ASSERT_EQ(m.neighbours[0].size(), 2u);
  EXPECT_EQ(m.neighbours[0][0].cell, 1u);
  EXPECT_EQ(m.neighbours[0][1].cell, 2u);
}

// A single germ's cell is the whole square, with one boundary facet per edge. Two germs split the
// square at the bisector x = 0.5: one facet of length 1, germs 0.5 apart, half the area each.
TEST(FiberMeshBuild, OneAndTwoGerms) {
  const FiberMesh one = FiberMesh::build(kUnitSquare, std::vector<Point>{{0.3, 0.6}}, 0.0);
  EXPECT_DOUBLE_EQ(one.areas[0], 1.0);
  EXPECT_TRUE(one.interior_facets.empty());
  ASSERT_EQ(one.boundary_facets.size(), 4u);
  EXPECT_DOUBLE_EQ(one.boundary_facets[3].distance, 0.3);  // edge 3 is the line y = 0

  // No triangle: each germ is the other's candidate, the facet lies on the bisector y = 0.5.
  const FiberMesh two = FiberMesh::build(kUnitSquare, std::vector<Point>{{0.25, 0.5}, {0.75, 0.5}}, 0.0);
  ASSERT_EQ(two.interior_facets.size(), 1u);
  EXPECT_DOUBLE_EQ(two.interior_facets[0].length, 1.0);
  EXPECT_DOUBLE_EQ(two.interior_facets[0].distance, 0.5);
  EXPECT_DOUBLE_EQ(two.areas[0], 0.5);
}

// Germs on one line form no Delaunay triangle, so each is clipped by every other; the n² candidate
// pairs are visited, never stored (a thin strip meshed on one grid row has a million germs at most).
TEST(FiberMeshBuild, CollinearGermsKeepMemoryLinear) {
  // 3000 germs in a strip one grid row thick: every pair is a candidate, none forms a triangle.
  const std::size_t n = 3000;
  const double h = 0.001;
  const std::vector<Point> strip{{0, 0}, {1, 0}, {1, h}, {0, h}};
  std::vector<Point> germs(n);
  for (std::size_t k = 0; k < n; ++k) germs[k] = {(static_cast<double>(k) + 0.5) / static_cast<double>(n), h / 2};
  // heap_bytes never subtracts frees, so the difference bounds everything build requests: 4000·n =
  // 12 MB against 8n² = 72 MB for a stored pair list.
  const long before = testing::heap_bytes();
  const FiberMesh m = FiberMesh::build(strip, germs, 0.0);
  EXPECT_LT(testing::heap_bytes() - before, static_cast<long>(4000 * n));  // a list of all pairs: 8 n² bytes
  ASSERT_EQ(m.interior_facets.size(), n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    EXPECT_EQ(m.interior_facets[k].i, k);
    EXPECT_EQ(m.interior_facets[k].j, k + 1);
    EXPECT_NEAR(m.interior_facets[k].length, h, 1e-15);
  }
  // Cells are 1/n wide and h tall, so area h/n; facets join consecutive germs only.
  for (double a : m.areas) EXPECT_NEAR(a, h / static_cast<double>(n), 1e-15);
}

TEST(FiberMeshBuild, CollinearVertexKeepsItsTwoEdges) {
  const std::vector<Point> square5{{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}};
  const FiberMesh m = FiberMesh::build(square5, std::vector<Point>{{0.5, 0.5}}, 0.0);
  ASSERT_EQ(m.boundary_facets.size(), 5u);
  EXPECT_EQ(m.boundary_facets[0].edge, 0u);
  EXPECT_DOUBLE_EQ(m.boundary_facets[0].length, 0.5);
  EXPECT_DOUBLE_EQ(m.boundary_facets[1].length, 0.5);
}

// A floor of 0.6 exceeds every facet (the longest is 0.5), so all facets go and no cell is marked
// on the boundary, while areas and neighbour lists stay.
TEST(FiberMeshBuild, MinFacetAboveEveryFacetKeepsCellsOnly) {
  const FiberMesh m = FiberMesh::build(kUnitSquare, kFourGerms, 0.6);
  EXPECT_TRUE(m.interior_facets.empty());
  EXPECT_TRUE(m.boundary_facets.empty());
  EXPECT_EQ(m.on_boundary, std::vector<bool>(4, false));
  EXPECT_NEAR(total(m.areas), 1.0, 1e-15);
  EXPECT_EQ(m.neighbours[3].size(), 2u);  // the neighbour lists are never culled
  EXPECT_DOUBLE_EQ(m.facet_floor, 0.6);
  // A negative floor is accepted and falls back to the relative one.
  EXPECT_EQ(FiberMesh::build(kUnitSquare, kFourGerms, -1.0).interior_facets.size(), 4u);
}

// Order of checks: finiteness, degeneracy, orientation, convexity, germ count, each germ strictly
// inside, then near-coincident germs. The repeated vertex makes a zero-length edge; the dart has a
// reflex vertex at (0.5, 0.2).
TEST(FiberMeshBuild, Refusals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Point> cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const std::vector<Point> repeated{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<Point> dart{{0, 0}, {1, 0}, {0.5, 0.2}, {1, 1}, {0, 1}};
  const std::vector<Point> g{{0.5, 0.5}};
  testing::expect_failures<MeshError>({
      {"non-finite coordinate or parameter",
       [&] { FiberMesh::build(std::vector<Point>{{0, 0}, {1, nan}, {0, 1}}, g, 0.0); }},
      {"non-finite coordinate or parameter", [&] { FiberMesh::build(kUnitSquare, {{{nan, 0.5}}}, 0.0); }},
      {"non-finite coordinate or parameter", [&] { FiberMesh::build(kUnitSquare, g, nan); }},
      {"section polygon is degenerate (fewer than 3 vertices, zero area, or a zero-length edge)",
       [&] { FiberMesh::build(std::vector<Point>{{0, 0}, {1, 0}}, g, 0.0); }},
      {"section polygon is degenerate (fewer than 3 vertices, zero area, or a zero-length edge)",
       [&] { FiberMesh::build(repeated, g, 0.0); }},
      {"section polygon must be counter-clockwise", [&] { FiberMesh::build(cw, g, 0.0); }},
      {"section polygon must be convex (decompose non-convex sections)", [&] { FiberMesh::build(dart, g, 0.0); }},
      {"fiber mesh needs at least one germ", [&] { FiberMesh::build(kUnitSquare, {}, 0.0); }},
      {"germ 1 is outside or on the boundary of the section polygon",
       [&] { FiberMesh::build(kUnitSquare, {{{0.5, 0.5}, {1.0, 0.5}}}, 0.0); }},
      {"germ 0 is outside or on the boundary of the section polygon",
       [&] { FiberMesh::build(kUnitSquare, {{{0.0, 0.0}}}, 0.0); }},
      {"germs 0 and 2 (nearly) coincide",
       [&] { FiberMesh::build(kUnitSquare, {{{0.5, 0.5}, {0.2, 0.2}, {0.5 + 1e-10, 0.5}}}, 0.0); }},
  });
}

// Cells per side are ceil(width/spacing) with width divided evenly: 1/0.3 rounds up to 4 cells of
// 0.25, germs at their centres, x varying fastest.
TEST(GridGerms, CellCentresInsideTheBox) {
  const std::vector<Point> g = grid_germs(kUnitSquare, 0.3);
  ASSERT_EQ(g.size(), 16u);
  const double at[] = {0.125, 0.375, 0.625, 0.875};
  for (std::size_t k = 0; k < 16; ++k) {
    EXPECT_DOUBLE_EQ(g[k][0], at[k % 4]);
    EXPECT_DOUBLE_EQ(g[k][1], at[k / 4]);
  }
  // Clockwise or empty polygons yield no germs rather than an error.
  EXPECT_EQ(grid_germs(kUnitSquare, 2.0), (std::vector<Point>{{0.5, 0.5}}));
  const std::vector<Point> cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  EXPECT_TRUE(grid_germs(cw, 0.5).empty());
  EXPECT_TRUE(grid_germs({}, 0.5).empty());
}

// These faults are std::logic_error, not MeshError, and the message prints the spacing, NaN
// included.
TEST(GridGerms, BadSpacingAndHugeGridAreInternalFaults) {
  testing::expect_failures<std::logic_error>({
      {"germ spacing must be finite and > 0, got 0", [] { grid_germs(kUnitSquare, 0.0); }},
      {"germ spacing must be finite and > 0, got -1", [] { grid_germs(kUnitSquare, -1.0); }},
      {"germ spacing must be finite and > 0, got NaN",
       [] { grid_germs(kUnitSquare, std::numeric_limits<double>::quiet_NaN()); }},
      // 1000 columns and rows, plus the inclusive ones: 1001² candidates
      {"germ spacing 0.001 gives 1002001 grid candidates, more than the limit of 1000000",
       [] { grid_germs(kUnitSquare, 0.001); }},
  });
  // 1/0.0011 ≈ 909.1 rounds up to 910 cells per side, under the candidate limit, so 910² germs are
  // made.
  EXPECT_EQ(grid_germs(kUnitSquare, 0.0011).size(), 910u * 910u);
}

}  // namespace
}  // namespace brq_fiber::mesh
