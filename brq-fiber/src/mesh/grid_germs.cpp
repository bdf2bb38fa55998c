// Cell-centred germ grid over a polygon's bounding box (rows inclusive: the extra row and column
// fall outside the box and are dropped by the inside test).
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "brq_fiber/mesh/fiber_mesh.hpp"
#include "brq_fiber/mesh/mesh_error.hpp"
#include "brq_model/number_text.hpp"
#include "mesh/polygon.hpp"

namespace brq_fiber::mesh {

// Candidate count for the polygon's whole bounding box, by the same formula grid_germs checks
// against the limit.
double grid_candidate_count(std::span<const Point> polygon, double spacing) {
  return detail::grid_candidates(detail::bounding_box(polygon), spacing);
}

std::vector<Point> grid_germs(std::span<const Point> polygon, double spacing) {
  if (!(std::isfinite(spacing) && spacing > 0.0)) {
    throw std::logic_error(brq_model::fmt("germ spacing must be finite and > 0, got {}", spacing));
  }
  const detail::Box box = detail::bounding_box(polygon);
  const double candidates = detail::grid_candidates(box, spacing);
  if (candidates > max_grid_candidates) {
    throw std::logic_error(MeshError::text_of(MeshError::GridTooLarge{spacing, candidates}));
  }
  std::vector<Point> germs;
  // A box with no positive finite width and height yields no germs rather than a grid.
  if (candidates == 0.0) return germs;
  // The spacing is adjusted so the cells divide the box evenly, with dy ≤ spacing. With width 10
  // and spacing 3, ny is 4 and dy is 2.5, giving centres 1.25, 3.75, 6.25 and 8.75. The extra
  // column c = 4 lands at 11.25, outside the box.
  const auto ny = static_cast<std::size_t>(std::max(1.0, std::ceil(box.width() / spacing)));
  const auto nz = static_cast<std::size_t>(std::max(1.0, std::ceil(box.height() / spacing)));
  const double dy = box.width() / static_cast<double>(ny);
  const double dz = box.height() / static_cast<double>(nz);
  for (std::size_t r = 0; r <= nz; ++r) {
    for (std::size_t c = 0; c <= ny; ++c) {
      const Point p{box.y_min + dy * (static_cast<double>(c) + 0.5), box.z_min + dz * (static_cast<double>(r) + 0.5)};
      bool inside = true;
      // A point strictly left of every edge of a counter-clockwise polygon is kept; points on an
      // edge are dropped.
      for (std::size_t k = 0; k < polygon.size() && inside; ++k) inside = detail::side_of_edge(polygon, k, p) > 0.0;
      if (inside) germs.push_back(p);
    }
  }
  return germs;
}

}  // namespace brq_fiber::mesh
