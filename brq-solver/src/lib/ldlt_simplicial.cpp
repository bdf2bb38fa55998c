// Simplicial LDLT: up-looking, each row of L found by walking the elimination tree.
#include <cmath>
#include <cstdint>
#include <vector>

#include "brq_model/interrupt.hpp"
#include "numeric_kernels.hpp"

namespace brq_solver::detail {

namespace {
// Rows of L between two looks for Ctrl-C; a row costs tens of nanoseconds to microseconds.
constexpr std::uint32_t kRowsPerInterruptCheck = 1024;
}  // namespace

SimplicialRowOrder simplicial_row_order(const SymbolicStructure& s, const PermutedTriangle& upper) {
  const std::size_t n = s.n;
  const auto& parent = s.parent;
  SimplicialRowOrder order;
  order.start.assign(n + 1, 0);
  order.rows.reserve(s.stored > n ? s.stored - n : 0);
  order.first_mismatch = n;
  std::vector<Index> flag(n, -1), stack(n), pattern(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Row k's pattern in topological order: each path pushed whole, ahead of the earlier ones.
    std::size_t top = n;
    flag[k] = Index(k);
    for (Index p = upper.colptr[k]; p < upper.colptr[k + 1] && order.first_mismatch == n; ++p) {
      Index i = upper.rowind[p];
      std::size_t len = 0;
      while (true) {
        if (i < 0) {  // the path must reach k through the analysed tree
          order.first_mismatch = k;
          break;
        }
        if (flag[i] == Index(k)) break;
        stack[len++] = i;
        flag[i] = Index(k);
        i = parent[i];
      }
      while (len > 0) pattern[--top] = stack[--len];
    }
    if (order.first_mismatch != n) {
      order.start.resize(k + 1);
      break;
    }
    order.rows.insert(order.rows.end(), pattern.begin() + std::ptrdiff_t(top), pattern.end());
    order.start[k + 1] = Index(order.rows.size());
  }
  return order;
}

SolveStatus ldlt_simplicial(std::span<double> x, const SymbolicStructure& s, const PermutedTriangle& upper,
                            const SimplicialRowOrder& order) {
  const std::size_t n = s.n;
  const auto& lp = s.col_start;
  const auto& li = s.row_index;
  std::vector<double> y(n, 0.0);
  std::vector<Index> next(n);
  for (std::size_t j = 0; j < n; ++j) next[j] = lp[j] + 1;
  std::fill(x.begin(), x.end(), 0.0);

  brq_model::InterruptPoll poll(kRowsPerInterruptCheck);
  for (std::size_t k = 0; k < n; ++k) {
    poll.tick();
    if (k == order.first_mismatch) pattern_mismatch();
    for (Index p = upper.colptr[k]; p < upper.colptr[k + 1]; ++p) y[upper.rowind[p]] += upper.values[p];
    double d = y[k];
    y[k] = 0.0;
    for (Index t = order.start[k]; t < order.start[k + 1]; ++t) {
      const Index i = order.rows[std::size_t(t)];
      const double yi = y[i];
      y[i] = 0.0;
      for (Index p = lp[i] + 1; p < next[i]; ++p) y[li[p]] -= x[p] * yi;
      const double lki = yi / x[lp[i]];
      d -= lki * yi;
      const Index q = next[i]++;
      if (q >= lp[i + 1] || li[q] != Index(k)) pattern_mismatch();
      x[q] = lki;
    }
    if (d == 0.0 || !std::isfinite(d)) return zero_pivot(k, d);
    x[lp[k]] = d;
  }
  return std::nullopt;
}

}  // namespace brq_solver::detail
