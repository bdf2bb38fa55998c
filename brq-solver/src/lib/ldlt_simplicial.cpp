// Simplicial LDLT: up-looking, each row of L found by walking the elimination tree.
#include <cmath>
#include <vector>

#include "numeric_kernels.hpp"

namespace brq_solver::detail {

SolveStatus ldlt_simplicial(std::span<double> x, const SymbolicStructure& s,
                            const PermutedTriangle& upper) {
  const std::size_t n = s.n;
  const auto& lp = s.col_start;
  const auto& li = s.row_index;
  const auto& parent = s.parent;
  std::vector<double> y(n, 0.0);
  std::vector<Index> flag(n, -1), stack(n), pattern(n), next(n);
  for (std::size_t j = 0; j < n; ++j) next[j] = lp[j] + 1;
  std::fill(x.begin(), x.end(), 0.0);

  for (std::size_t k = 0; k < n; ++k) {
    // Scatter column k of the upper triangle and find row k's pattern in topological order.
    std::size_t top = n;
    flag[k] = Index(k);
    for (Index p = upper.colptr[k]; p < upper.colptr[k + 1]; ++p) {
      Index i = upper.rowind[p];
      y[i] += upper.values[p];
      std::size_t len = 0;
      while (true) {
        if (i < 0) pattern_mismatch();  // the path must reach k through the analysed tree
        if (flag[i] == Index(k)) break;
        stack[len++] = i;
        flag[i] = Index(k);
        i = parent[i];
      }
      while (len > 0) pattern[--top] = stack[--len];
    }
    double d = y[k];
    y[k] = 0.0;
    for (; top < n; ++top) {
      const Index i = pattern[top];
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
