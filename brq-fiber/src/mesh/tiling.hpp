// The convex tiling behind FiberMesh::build, with what build_section needs to join pieces: each
// cell's area centroid and its pieces on the polygon edges.
#pragma once

#include <span>
#include <vector>

#include "brq_fiber/mesh/fiber_mesh.hpp"

namespace brq_fiber::mesh::detail {

struct EdgePiece {
  std::size_t edge = 0;  // polygon edge index
  Point a{}, b{};        // positive length, not culled
};

struct Tiling {
  FiberMesh mesh;
  std::vector<Point> centroids;                 // per cell; the germ for an empty cell
  std::vector<std::vector<EdgePiece>> pieces;  // per cell
};

// Validation and tiling of FiberMesh::build. Throws MeshError.
Tiling tile(std::span<const Point> polygon, std::span<const Point> germs, double min_facet);

}  // namespace brq_fiber::mesh::detail
