// The Voronoi fibre mesh of a section polygon: one fibre per germ, its cell clipped to the polygon,
// the facets between cells (conduction paths) and the facets on polygon edges (exposed faces).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace brq_fiber::mesh {

using Point = std::array<double, 2>;  // (y, z) in the bar's local section frame

struct InteriorFacet {
  std::size_t i = 0, j = 0;  // cells, i < j
  double length = 0.0;
  double distance = 0.0;  // germ to germ; across a seam, centroid-to-seam distances summed
};

struct BoundaryFacet {
  std::size_t cell = 0;
  std::size_t edge = 0;   // polygon edge k: vertex k to vertex k+1
  double length = 0.0;    // part of the edge bounding the cell
  double distance = 0.0;  // signed germ-to-edge-line distance, positive inside
};

struct Neighbour {
  std::size_t cell = 0;
  double length = 0.0;  // common edge as measured on the owning cell
};

struct FiberMesh {
  std::vector<Point> polygon;  // counter-clockwise, not closed
  std::vector<Point> germs;    // fibre index = germ index
  std::vector<double> areas;   // 0 for a cell that vanished
  std::vector<InteriorFacet> interior_facets;  // by (i, j) ascending
  std::vector<BoundaryFacet> boundary_facets;  // by cell, then edge
  std::vector<bool> on_boundary;               // owns a kept boundary facet
  std::vector<std::vector<Neighbour>> neighbours;  // per cell, by neighbour ascending, not culled
  double facet_floor = 0.0;  // max(min_facet, 1e-12 * bounding-box diagonal)

  // Convex counter-clockwise polygon, germs strictly inside. Throws MeshError.
  static FiberMesh build(std::span<const Point> polygon, std::span<const Point> germs, double min_facet);

  // Any simple counter-clockwise polygon, germs on a grid of `spacing`; a non-convex polygon is
  // ear-clipped and its triangles are meshed apart, then joined across the seams. Throws MeshError.
  static FiberMesh build_section(std::span<const Point> polygon, double spacing, double min_facet);
};

// Cell centres of a grid of about `spacing` over the polygon's bounding box that lie strictly left
// of every edge, rows by z ascending, y ascending within a row. The caller checks the spacing and
// the grid size first (max_grid_candidates); a violating call throws std::logic_error.
std::vector<Point> grid_germs(std::span<const Point> polygon, double spacing);

inline constexpr double max_grid_candidates = 1.0e6;

// The number of grid cells grid_germs tries for a positive finite spacing (0 for a polygon whose
// bounding box has no positive width or height), to compare with max_grid_candidates.
double grid_candidate_count(std::span<const Point> polygon, double spacing);

}  // namespace brq_fiber::mesh
