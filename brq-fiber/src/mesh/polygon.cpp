// Plane geometry shared by the mesh builders.
#include "mesh/polygon.hpp"

#include <algorithm>

namespace brq_fiber::mesh::detail {

// Seeding with the first point keeps an all-positive polygon from reporting 0 as its minimum.
Box bounding_box(std::span<const Point> polygon) {
  if (polygon.empty()) return {};
  Box b{polygon[0][0], polygon[0][0], polygon[0][1], polygon[0][1]};
  for (const Point& p : polygon) {
    b.y_min = std::min(b.y_min, p[0]);
    b.y_max = std::max(b.y_max, p[0]);
    b.z_min = std::min(b.z_min, p[1]);
    b.z_max = std::max(b.z_max, p[1]);
  }
  return b;
}

double twice_signed_area(std::span<const Point> polygon) {
  double s = 0.0;
  const std::size_t n = polygon.size();
  // Shoelace sum. For the counter-clockwise unit square (0,0),(1,0),(1,1),(0,1), the terms are 0,
  // 1, 1 and 0, giving 2.
  for (std::size_t k = 0; k < n; ++k) s += cross(polygon[k], polygon[(k + 1) % n]);
  return s;
}

double grid_candidates(const Box& box, double spacing) {
  const double w = box.width(), h = box.height();
  if (!(std::isfinite(w) && w > 0.0 && std::isfinite(h) && h > 0.0)) return 0.0;
  // Width 10 with spacing 3 gives 4 columns and 5 column positions, matching grid_germs' inclusive
  // loops.
  const double columns = std::max(1.0, std::ceil(w / spacing));
  const double rows = std::max(1.0, std::ceil(h / spacing));
  return (columns + 1.0) * (rows + 1.0);
}

}  // namespace brq_fiber::mesh::detail
