// The bucket grid of triangle ids: cell size from the median triangle box, cell count bounded by
// max(4·T, 64), each triangle filed into the cells of its box grown by one cell.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "scatter/scatter_grid.hpp"

namespace brq_analysis::scatter {
namespace detail {
namespace {

struct Box {
  double min_x, max_x, min_y, max_y;
  bool finite() const {
    return std::isfinite(min_x) && std::isfinite(max_x) && std::isfinite(min_y) && std::isfinite(max_y);
  }
};

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// Boxes this much smaller than the deck cannot be placed reliably by the cell arithmetic.
constexpr double kTinyExtent = 1e-9;
constexpr double kMinGrowth = 1.05;

Box box_of(std::span<const Point> points, const Triangle& t) {
  Box b{kNan, kNan, kNan, kNan};  // fmin / fmax skip NaN, so NaN coordinates are ignored
  for (const delaunay::Index v : t) {
    b.min_x = std::fmin(b.min_x, points[v][0]);
    b.max_x = std::fmax(b.max_x, points[v][0]);
    b.min_y = std::fmin(b.min_y, points[v][1]);
    b.max_y = std::fmax(b.max_y, points[v][1]);
  }
  return b;
}

// A first cell side that is not finite and positive falls back to extent/√T, at least the
// smallest normal double.
double first_side(double median, double extent, double count) {
  if (std::isfinite(median) && median > 0.0) return median;
  return std::max(extent / std::sqrt(count), std::numeric_limits<double>::min());
}

// ceil(extent / side) clamped to [1, 2^20] in floating point.
std::size_t cell_count(double extent, double side) {
  const double q = std::ceil(extent / side);
  if (!(q >= 1.0)) return 1;  // NaN counts as 0
  const auto cap = static_cast<double>(TriGrid::kMaxCellsPerAxis);
  return q >= cap ? TriGrid::kMaxCellsPerAxis : static_cast<std::size_t>(q);
}

TriGrid single_cell() {
  TriGrid g;
  g.cells.resize(1);
  return g;
}

}  // namespace

TriGrid build_tri_grid(std::span<const Point> points, std::span<const Triangle> triangles) {
  const std::size_t count = triangles.size();
  if (count == 0) return single_cell();

  std::vector<Box> boxes;
  boxes.reserve(count);
  double x0 = kNan, y0 = kNan, x1 = kNan, y1 = kNan;
  for (const Triangle& t : triangles) {
    const Box b = box_of(points, t);
    boxes.push_back(b);
    if (!b.finite()) continue;
    x0 = std::fmin(x0, b.min_x);
    x1 = std::fmax(x1, b.max_x);
    y0 = std::fmin(y0, b.min_y);
    y1 = std::fmax(y1, b.max_y);
  }
  if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))) {
    TriGrid g = single_cell();
    g.cells.front().resize(count);
    for (std::size_t i = 0; i < count; ++i) g.cells.front()[i] = static_cast<TriangleId>(i);
    return g;
  }

  const double w = x1 - x0, h = y1 - y0;
  std::vector<double> widths(count), heights(count);
  for (std::size_t i = 0; i < count; ++i) {
    widths[i] = boxes[i].max_x - boxes[i].min_x;
    heights[i] = boxes[i].max_y - boxes[i].min_y;
  }
  const double t_count = static_cast<double>(count);
  TriGrid g;
  g.x0 = x0;
  g.y0 = y0;
  g.cell_w = first_side(median_total_order(std::move(widths)), w, t_count);
  g.cell_h = first_side(median_total_order(std::move(heights)), h, t_count);

  // Each pass enlarges the cells by at least 5 %, so the loop ends.
  const std::uint64_t budget = std::max<std::uint64_t>(4 * static_cast<std::uint64_t>(count), 64);
  g.nx = cell_count(w, g.cell_w);
  g.ny = cell_count(h, g.cell_h);
  while (static_cast<std::uint64_t>(g.nx) * g.ny > budget) {
    const double cells = static_cast<double>(g.nx) * static_cast<double>(g.ny);
    const double f = std::max(std::sqrt(cells / static_cast<double>(budget)), kMinGrowth);
    g.cell_w *= f;
    g.cell_h *= f;
    g.nx = cell_count(w, g.cell_w);
    g.ny = cell_count(h, g.cell_h);
  }

  g.cells.resize(g.nx * g.ny);
  const double tiny = kTinyExtent * std::max(w, h);
  for (std::size_t i = 0; i < count; ++i) {
    const Box& b = boxes[i];
    const auto id = static_cast<TriangleId>(i);
    if (!b.finite() || std::max(b.max_x - b.min_x, b.max_y - b.min_y) < tiny) {
      for (auto& cell : g.cells) cell.push_back(id);
      continue;
    }
    const std::size_t i_lo = cell_index((b.min_x - x0) / g.cell_w, g.nx);
    const std::size_t i_hi = cell_index((b.max_x - x0) / g.cell_w, g.nx);
    const std::size_t j_lo = cell_index((b.min_y - y0) / g.cell_h, g.ny);
    const std::size_t j_hi = cell_index((b.max_y - y0) / g.cell_h, g.ny);
    const std::size_t ix0 = i_lo == 0 ? 0 : i_lo - 1, ix1 = std::min(i_hi + 1, g.nx - 1);
    const std::size_t iy0 = j_lo == 0 ? 0 : j_lo - 1, iy1 = std::min(j_hi + 1, g.ny - 1);
    for (std::size_t iy = iy0; iy <= iy1; ++iy)
      for (std::size_t ix = ix0; ix <= ix1; ++ix) g.cells[ix + iy * g.nx].push_back(id);
  }
  return g;
}

}  // namespace detail

std::span<const TriangleId> TriGrid::candidates(double x, double y) const {
  if (nx == 0 || ny == 0) return {};
  const std::size_t iy = detail::cell_index((y - y0) / cell_h, ny);
  const std::size_t ix = detail::cell_index((x - x0) / cell_w, nx);
  const std::size_t cell = ix + iy * nx;
  if (cell >= cells.size()) return {};  // a grid assembled by hand with too few cells
  return cells[cell];
}

}  // namespace brq_analysis::scatter
