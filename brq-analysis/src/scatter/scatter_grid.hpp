// Building blocks of the scattered surface shared by its source files.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>
#include <algorithm>

#include "brq_analysis/scatter/scattered_surface.hpp"

namespace brq_analysis::scatter::detail {

// IEEE 754 total order (−NaN < −inf < … < −0 < +0 < … < +inf < +NaN) as an integer key.
inline std::int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

// Element size/2 of `v` sorted ascending in total order; v not empty.
inline double median_total_order(std::vector<double> v) {
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end(),
                   [](double a, double b) { return total_order_key(a) < total_order_key(b); });
  return *mid;
}

// floor(q) clamped to [0, n − 1] in floating point before any integer conversion, so NaN (read as
// 0), infinities and huge quotients stay defined. n ≥ 1.
inline std::size_t cell_index(double q, std::size_t n) {
  if (std::isnan(q)) return 0;
  const double f = std::floor(q);
  if (f <= 0.0) return 0;
  const double last = static_cast<double>(n - 1);
  return f >= last ? n - 1 : static_cast<std::size_t>(f);
}

// Bucket grid over `triangles` (all indices below points.size()); fewer than 2^32 triangles.
TriGrid build_tri_grid(std::span<const Point> points, std::span<const Triangle> triangles);

}  // namespace brq_analysis::scatter::detail
