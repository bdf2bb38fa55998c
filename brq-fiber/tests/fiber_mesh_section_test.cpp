// Meshing any simple polygon: grid germs, ear-clipped pieces and the facets across their seams.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "brq_fiber/mesh/fiber_mesh.hpp"
#include "brq_fiber/mesh/mesh_error.hpp"
#include "expect_failures.hpp"
#include "mesh_fixtures.hpp"

namespace brq_fiber::mesh {
namespace {

using testing::kInvertedT;
using testing::kL;

double total(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

TEST(FiberMeshSection, RectangleOnItsGrid) {
  const std::vector<Point> rect{{0, 0}, {0.3, 0}, {0.3, 0.5}, {0, 0.5}};
  const FiberMesh m = FiberMesh::build_section(rect, 0.05, 0.0);
  ASSERT_EQ(m.germs.size(), 60u);
  for (double a : m.areas) EXPECT_NEAR(a, 0.0025, 1e-15);
  // A spacing wider than the section leaves the single centre germ.
  EXPECT_EQ(FiberMesh::build_section(rect, 1.0, 0.0).germs, (std::vector<Point>{{0.15, 0.25}}));
}

TEST(FiberMeshSection, NonConvexPiecesTileTheWholePolygon) {
  for (const auto* polygon : {&kL, &kInvertedT}) {
    const FiberMesh m = FiberMesh::build_section(*polygon, 0.05, 0.0);
    const double area = polygon == &kL ? 0.75 : 0.12;
    EXPECT_NEAR(total(m.areas), area, 1e-12);
    EXPECT_EQ(m.polygon, *polygon);
    // The corner cell at vertex 0 of the inverted T meets edges 7 and 0 from one triangle, whose
    // own edge order lists 7 first: the record is still ordered by cell, then polygon edge.
    for (std::size_t k = 1; k < m.boundary_facets.size(); ++k) {
      const BoundaryFacet& a = m.boundary_facets[k - 1];
      const BoundaryFacet& b = m.boundary_facets[k];
      EXPECT_TRUE(a.cell < b.cell || (a.cell == b.cell && a.edge < b.edge)) << "facet " << k;
    }
    // Boundary facets only on the polygon's own edges, each edge covered once over its length.
    std::vector<double> covered(polygon->size(), 0.0);
    for (const BoundaryFacet& f : m.boundary_facets) covered[f.edge] += f.length;
    for (std::size_t k = 0; k < polygon->size(); ++k) {
      const Point& a = (*polygon)[k];
      const Point& b = (*polygon)[(k + 1) % polygon->size()];
      EXPECT_NEAR(covered[k], std::hypot(b[0] - a[0], b[1] - a[1]), 1e-12) << "edge " << k;
    }
  }
}

// Seams carry facets: every cell is reached from every other through interior facets, the
// facets stay sorted, each facet appears in both cells' neighbour lists.
TEST(FiberMeshSection, SeamsJoinThePieces) {
  for (const auto* polygon : {&kL, &kInvertedT}) {
    const FiberMesh m = FiberMesh::build_section(*polygon, 0.01, 0.0);
    EXPECT_EQ(testing::connected_cells(m), m.germs.size());
    for (std::size_t k = 1; k < m.interior_facets.size(); ++k) {
      const auto& a = m.interior_facets[k - 1];
      const auto& b = m.interior_facets[k];
      EXPECT_TRUE(a.i < b.i || (a.i == b.i && a.j < b.j));
    }
    for (const InteriorFacet& f : m.interior_facets) {
      EXPECT_LT(f.i, f.j);
      EXPECT_GE(f.length, m.facet_floor);
      EXPECT_GT(f.distance, 0.0);
      const auto has = [&](std::size_t c, std::size_t other) {
        for (const Neighbour& nb : m.neighbours[c]) {
          if (nb.cell == other) return true;
        }
        return false;
      };
      EXPECT_TRUE(has(f.i, f.j) && has(f.j, f.i));
    }
    for (const auto& list : m.neighbours) {
      for (std::size_t k = 1; k < list.size(); ++k) EXPECT_LT(list[k - 1].cell, list[k].cell);
    }
  }
}

TEST(FiberMeshSection, Refusals) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Point> cw(kL.rbegin(), kL.rend());
  testing::expect_failures<MeshError>({
      {"non-finite coordinate or parameter", [] { FiberMesh::build_section(kL, 0.0, 0.0); }},
      {"non-finite coordinate or parameter", [&] { FiberMesh::build_section(kL, inf, 0.0); }},
      {"non-finite coordinate or parameter",
       [&] { FiberMesh::build_section(std::vector<Point>{{0, 0}, {inf, 0}, {0, 1}}, 0.1, 0.0); }},
      {"section polygon is degenerate (fewer than 3 vertices, zero area, or a zero-length edge)",
       [] { FiberMesh::build_section(std::vector<Point>{{0, 0}, {1, 0}}, 0.1, 0.0); }},
      {"section polygon must be counter-clockwise", [&] { FiberMesh::build_section(cw, 0.1, 0.0); }},
      {"section polygon must be counter-clockwise",
       [] { FiberMesh::build_section(std::vector<Point>{{0, 0}, {1, 0}, {2, 0}}, 0.1, 0.0); }},
      // Refused before any germ is made: the unit square at 1 mm has 1001² candidates.
      {"germ spacing 0.001 gives 1002001 grid candidates, more than the limit of 1000000",
       [] { FiberMesh::build_section(testing::kUnitSquare, 0.001, 0.0); }},
  });
}

}  // namespace
}  // namespace brq_fiber::mesh
