// Plane geometry shared by the mesh builders: cross products, bounding-box diagonal, twice the
// signed area.
#pragma once

#include <cmath>
#include <span>

#include "brq_fiber/mesh/fiber_mesh.hpp"

namespace brq_fiber::mesh::detail {

inline double cross(const Point& a, const Point& b) { return a[0] * b[1] - a[1] * b[0]; }
inline Point sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1]}; }
inline double norm(const Point& a) { return std::hypot(a[0], a[1]); }

// cross(v[k+1] - v[k], p - v[k]): positive when p lies left of edge k.
inline double side_of_edge(std::span<const Point> v, std::size_t k, const Point& p) {
  const Point& a = v[k];
  const Point& b = v[(k + 1) % v.size()];
  return cross(sub(b, a), sub(p, a));
}

struct Box {
  double y_min = 0.0, y_max = 0.0, z_min = 0.0, z_max = 0.0;
  double width() const { return y_max - y_min; }
  double height() const { return z_max - z_min; }
  double diagonal() const { return std::sqrt(width() * width() + height() * height()); }
};

Box bounding_box(std::span<const Point> polygon);  // all zero for an empty polygon

// Σ_k (y_k z_{k+1} - y_{k+1} z_k), positive for a counter-clockwise polygon.
double twice_signed_area(std::span<const Point> polygon);

// Grid size of grid_germs: (columns + 1) * (rows + 1) candidates, in floating point so that a
// tiny spacing cannot overflow; 0 when the box has no positive finite width and height.
double grid_candidates(const Box& box, double spacing);

}  // namespace brq_fiber::mesh::detail
