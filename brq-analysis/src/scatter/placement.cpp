// Worst placement of a wheel pattern swept over the bounding box of the scattered samples, on the
// calling thread.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brq_analysis/scattered_surface.hpp"
#include "lib/influence_extreme.hpp"

namespace brq_analysis::scatter {
namespace {

// Per axis; keeps the position counters and (Mx + 1)·(My + 1) inside 64 bits.
constexpr std::uint64_t kMaxSteps = (std::uint64_t{1} << 31) - 1;

}  // namespace

std::pair<double, double> ScatteredInfluenceSurface::place_pattern_extreme(std::span<const Wheel> wheels,
                                                                           std::uint64_t steps_x,
                                                                           std::uint64_t steps_y) const {
  if (wheels.empty() || points_.empty()) return {0.0, 0.0};
  // fmin / fmax: NaN coordinates and offsets do not widen the sweep.
  double min_x = points_.front()[0], max_x = min_x, min_y = points_.front()[1], max_y = min_y;
  for (const Point& p : points_) {
    min_x = std::fmin(min_x, p[0]);
    max_x = std::fmax(max_x, p[0]);
    min_y = std::fmin(min_y, p[1]);
    max_y = std::fmax(max_y, p[1]);
  }
  double dx_min = 0.0, dx_max = 0.0, dy_min = 0.0, dy_max = 0.0;  // the reference point belongs
  for (const Wheel& w : wheels) {
    dx_min = std::fmin(dx_min, w.dx);
    dx_max = std::fmax(dx_max, w.dx);
    dy_min = std::fmin(dy_min, w.dy);
    dy_max = std::fmax(dy_max, w.dy);
  }
  const std::uint64_t mx = std::clamp<std::uint64_t>(steps_x, 1, kMaxSteps);
  const std::uint64_t my = std::clamp<std::uint64_t>(steps_y, 1, kMaxSteps);
  const double x_start = min_x - dx_max, x_step = ((max_x - dx_min) - x_start) / static_cast<double>(mx);
  const double y_start = min_y - dy_max, y_step = ((max_y - dy_min) - y_start) / static_cast<double>(my);

  brq_analysis::detail::Extreme extreme;
  for (std::uint64_t ix = 0; ix <= mx; ++ix) {
    const double X = x_start + x_step * static_cast<double>(ix);
    for (std::uint64_t iy = 0; iy <= my; ++iy) {
      const double Y = y_start + y_step * static_cast<double>(iy);
      double sum = 0.0;
      for (const Wheel& w : wheels) sum += w.load * at(X + w.dx, Y + w.dy);
      extreme.add(sum);
    }
  }
  return extreme.result();
}

std::pair<double, double> ScatteredInfluenceSurface::convoy_extreme(std::span<const Wheel> wheels,
                                                                    std::uint64_t steps_x, std::uint64_t steps_y,
                                                                    bool both_sens) const {
  const auto first = place_pattern_extreme(wheels, steps_x, steps_y);
  if (!both_sens) return first;
  std::vector<Wheel> mirrored(wheels.begin(), wheels.end());
  for (Wheel& w : mirrored) w.dx = -w.dx;
  const auto second = place_pattern_extreme(mirrored, steps_x, steps_y);
  // fmax / fmin: a direction whose every placement was NaN does not hide the other one.
  return {std::fmax(first.first, second.first), std::fmin(first.second, second.second)};
}

}  // namespace brq_analysis::scatter
