// Insertion order along a Hilbert curve of order 16 (a 65536 x 65536 grid on the bounding square).
#include "brq_analysis/delaunay/delaunay.hpp"

#include "point_checks.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brq_analysis::delaunay {

namespace {

constexpr std::uint32_t kGrid = 65536;

std::uint32_t grid_cell(double coord, double origin, double side) {
  if (!(side > 0.0)) return 0;
  const double cell = std::floor((coord - origin) / side * kGrid);
  // Clamp in floating point before converting; an extent that overflows gives NaN here.
  if (!(cell > 0.0)) return 0;
  if (cell >= kGrid - 1) return kGrid - 1;
  return static_cast<std::uint32_t>(cell);
}

// Distance along the curve, from the most significant bit down.
std::uint32_t hilbert_key(std::uint32_t qx, std::uint32_t qy) {
  std::uint64_t d = 0;
  for (std::uint32_t s = kGrid / 2; s > 0; s /= 2) {
    const std::uint32_t rx = (qx & s) ? 1 : 0;
    const std::uint32_t ry = (qy & s) ? 1 : 0;
    d += std::uint64_t(s) * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        qx = kGrid - 1 - qx;
        qy = kGrid - 1 - qy;
      }
      std::swap(qx, qy);
    }
  }
  return static_cast<std::uint32_t>(d);
}

}  // namespace

std::vector<Index> hilbert_insertion_order(std::span<const Point> points) {
  detail::check_points(points);
  if (points.empty()) return {};
  double min_x = points[0][0], max_x = min_x, min_y = points[0][1], max_y = min_y;
  for (const Point& p : points) {
    min_x = std::min(min_x, p[0]);
    max_x = std::max(max_x, p[0]);
    min_y = std::min(min_y, p[1]);
    max_y = std::max(max_y, p[1]);
  }
  const double side = std::max(max_x - min_x, max_y - min_y);

  std::vector<std::pair<std::uint32_t, Index>> keyed(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point& p = points[i];
    keyed[i] = {hilbert_key(grid_cell(p[0], min_x, side), grid_cell(p[1], min_y, side)),
                static_cast<Index>(i)};
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<Index> order(points.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
  return order;
}

}  // namespace brq_analysis::delaunay
