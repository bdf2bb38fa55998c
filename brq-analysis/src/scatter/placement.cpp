// Worst placement of a wheel pattern swept over the bounding box of the scattered samples.
#include <cmath>

#include "brq_analysis/scatter/scattered_surface.hpp"
#include "influence/convoy_placement.hpp"

namespace brq_analysis::scatter {
namespace {

// fmin / fmax: NaN coordinates do not widen the box.
brq_analysis::detail::PlanBox bounding_box(const std::vector<Point>& points) {
  brq_analysis::detail::PlanBox box{points.front()[0], points.front()[0], points.front()[1], points.front()[1]};
  for (const Point& p : points) {
    box.x_lo = std::fmin(box.x_lo, p[0]);
    box.x_hi = std::fmax(box.x_hi, p[0]);
    box.y_lo = std::fmin(box.y_lo, p[1]);
    box.y_hi = std::fmax(box.y_hi, p[1]);
  }
  return box;
}

}  // namespace

std::pair<double, double> ScatteredInfluenceSurface::place_pattern_extreme(std::span<const Wheel> wheels,
                                                                           std::uint64_t steps_x,
                                                                           std::uint64_t steps_y) const {
  if (wheels.empty() || points_.empty()) return {0.0, 0.0};
  return brq_analysis::detail::place_pattern_extreme(*this, bounding_box(points_), wheels, steps_x, steps_y);
}

std::pair<double, double> ScatteredInfluenceSurface::convoy_extreme(std::span<const Wheel> wheels,
                                                                    std::uint64_t steps_x, std::uint64_t steps_y,
                                                                    bool both_sens) const {
  if (wheels.empty() || points_.empty()) return {0.0, 0.0};
  return brq_analysis::detail::convoy_extreme(*this, bounding_box(points_), wheels, steps_x, steps_y, both_sens);
}

}  // namespace brq_analysis::scatter
