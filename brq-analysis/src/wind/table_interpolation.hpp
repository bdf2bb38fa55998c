// Linear interpolation in a table whose first column is the ascending abscissa.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace brq_analysis::wind {

// Values of the row pair bracketing x; the end rows hold outside the table, and a NaN x falls
// through to the last row. An empty table gives zeros.
template <std::size_t N>
std::array<double, N - 1> interpolate_row(const std::vector<std::array<double, N>>& rows, double x) {
  std::array<double, N - 1> out{};
  const auto values = [&out](const std::array<double, N>& row) {
    for (std::size_t c = 1; c < N; ++c) out[c - 1] = row[c];
    return out;
  };
  if (rows.empty()) return out;
  if (rows.size() == 1 || x <= rows.front()[0]) return values(rows.front());
  if (x >= rows.back()[0]) return values(rows.back());
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    const std::array<double, N>& a = rows[i];
    const std::array<double, N>& b = rows[i + 1];
    if (a[0] <= x && x <= b[0]) {
      const double t = (x - a[0]) / (b[0] - a[0]);
      for (std::size_t c = 1; c < N; ++c) out[c - 1] = a[c] + (b[c] - a[c]) * t;
      return out;
    }
  }
  return values(rows.back());
}

}  // namespace brq_analysis::wind
