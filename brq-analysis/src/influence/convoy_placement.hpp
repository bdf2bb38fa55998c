// The worst placement of a wheel pattern swept over a rectangle of the deck plan, for any surface
// with `double at(double x, double y) const` callable concurrently. Positions run on the worker
// pool and reduce in position order: the result is that of a serial sweep on any thread count.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "brq_analysis/influence/influence_surface.hpp"
#include "influence/influence_extreme.hpp"

namespace brq_analysis::detail {

// The plan rectangle the loaded surface covers.
struct PlanBox {
  double x_lo = 0.0, x_hi = 0.0;
  double y_lo = 0.0, y_hi = 0.0;
};

// Per axis; keeps the position counters and (Mx + 1)·(My + 1) inside 64 bits.
inline constexpr std::uint64_t kMaxPlacementSteps = (std::uint64_t{1} << 31) - 1;
inline constexpr std::uint64_t kPlacementsPerTask = 256;

// (max, min) of Σ load·at(X + dx, Y + dy) over (Mx + 1)·(My + 1) reference positions, Mx =
// max(steps_x, 1), My = max(steps_y, 1), from the first wheel touching the box to the last wheel
// leaving it. Call with at least one wheel.
template <typename Surface>
std::pair<double, double> place_pattern_extreme(const Surface& surface, const PlanBox& box,
                                                std::span<const Wheel> wheels, std::uint64_t steps_x,
                                                std::uint64_t steps_y) {
  // The reference point belongs to the pattern; NaN offsets do not widen the sweep.
  double dx_min = 0.0, dx_max = 0.0, dy_min = 0.0, dy_max = 0.0;
  for (const Wheel& w : wheels) {
    dx_min = std::fmin(dx_min, w.dx);
    dx_max = std::fmax(dx_max, w.dx);
    dy_min = std::fmin(dy_min, w.dy);
    dy_max = std::fmax(dy_max, w.dy);
  }
  const double x0 = box.x_lo - dx_max, x_range = (box.x_hi - dx_min) - x0;
  const double y0 = box.y_lo - dy_max, y_range = (box.y_hi - dy_min) - y0;
  const std::uint64_t mx = std::clamp<std::uint64_t>(steps_x, 1, kMaxPlacementSteps);
  const std::uint64_t my = std::clamp<std::uint64_t>(steps_y, 1, kMaxPlacementSteps);
  const double fx = static_cast<double>(mx), fy = static_cast<double>(my);
  return extreme_over_positions((mx + 1) * (my + 1), kPlacementsPerTask, wheels.size(), [&](std::uint64_t k) {
    const std::uint64_t ix = k / (my + 1), iy = k % (my + 1);
    const double X = x0 + static_cast<double>(ix) * x_range / fx;
    const double Y = y0 + static_cast<double>(iy) * y_range / fy;
    double sum = 0.0;
    for (const Wheel& w : wheels) sum += w.load * surface.at(X + w.dx, Y + w.dy);
    return sum;
  });
}

// As place_pattern_extreme, and with `both_sens` also for the pattern mirrored along x.
template <typename Surface>
std::pair<double, double> convoy_extreme(const Surface& surface, const PlanBox& box, std::span<const Wheel> wheels,
                                         std::uint64_t steps_x, std::uint64_t steps_y, bool both_sens) {
  const auto first = place_pattern_extreme(surface, box, wheels, steps_x, steps_y);
  if (!both_sens) return first;
  std::vector<Wheel> mirrored(wheels.begin(), wheels.end());
  for (Wheel& w : mirrored) w.dx = -w.dx;
  const auto second = place_pattern_extreme(surface, box, mirrored, steps_x, steps_y);
  // fmax / fmin: a direction whose every placement was NaN does not hide the other one.
  return {std::fmax(first.first, second.first), std::fmin(first.second, second.second)};
}

}  // namespace brq_analysis::detail
