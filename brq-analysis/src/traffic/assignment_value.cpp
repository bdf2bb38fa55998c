// Best assignment by the Hungarian method (shortest augmenting paths with dual potentials).
#include "assignment_value.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace brq_analysis::traffic::detail {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Column matched to each row of the n × n cost matrix `cost` (row-major) for the least total.
std::vector<std::size_t> least_cost_matching(const std::vector<double>& cost, std::size_t n) {
  // 1-based: index 0 is the virtual start of each augmenting path.
  std::vector<double> u(n + 1, 0.0), v(n + 1, 0.0), reach(n + 1);
  std::vector<std::size_t> row_of(n + 1, 0), previous(n + 1, 0);
  std::vector<char> done(n + 1);
  for (std::size_t i = 1; i <= n; ++i) {
    row_of[0] = i;
    std::size_t j0 = 0;
    std::fill(reach.begin(), reach.end(), kInf);
    std::fill(done.begin(), done.end(), 0);
    do {
      done[j0] = 1;
      const std::size_t i0 = row_of[j0];
      const double* row = cost.data() + (i0 - 1) * n;
      const double ui = u[i0];
      double delta = kInf;
      std::size_t j1 = 0;
      for (std::size_t j = 1; j <= n; ++j) {
        if (done[j]) continue;
        const double reduced = row[j - 1] - ui - v[j];
        if (reduced < reach[j]) {
          reach[j] = reduced;
          previous[j] = j0;
        }
        if (reach[j] < delta) {
          delta = reach[j];
          j1 = j;
        }
      }
      for (std::size_t j = 0; j <= n; ++j) {
        if (done[j]) {
          u[row_of[j]] += delta;
          v[j] -= delta;
        } else {
          reach[j] -= delta;
        }
      }
      j0 = j1;
    } while (row_of[j0] != 0);
    do {
      const std::size_t j1 = previous[j0];
      row_of[j0] = row_of[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  std::vector<std::size_t> column(n);
  for (std::size_t j = 1; j <= n; ++j) column[row_of[j] - 1] = j - 1;
  return column;
}

}  // namespace

double best_assignment_value(const std::vector<std::vector<double>>& gains, bool maximise) {
  const std::size_t n = gains.size();
  // A row may stay unassigned (worth 0), so only gains better than 0 count; NaN counts as 0.
  const double sign = maximise ? 1.0 : -1.0;
  std::vector<double> cost(n * n, 0.0);
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < n; ++c) {
      const double g = sign * gains[r][c];
      if (!(g > 0.0)) continue;
      // One infinitely adverse gain decides the search outright.
      if (std::isinf(g)) return sign * kInf;
      cost[r * n + c] = -g;
    }
  }
  const std::vector<std::size_t> column = least_cost_matching(cost, n);
  double value = 0.0;
  for (std::size_t r = n; r-- > 0;) {
    if (cost[r * n + column[r]] < 0.0) value = gains[r][column[r]] + value;
  }
  return value;
}

}  // namespace brq_analysis::traffic::detail
