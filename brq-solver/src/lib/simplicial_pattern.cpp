// Symbolic LDLT pattern of the simplicial layout.
#include "simplicial_pattern.hpp"

namespace brq_solver::detail {

void build_simplicial_pattern(SymbolicStructure& s, const PermutedTriangle& upper) {
  const std::size_t n = s.n;
  s.parent.assign(n, -1);
  std::vector<Index> flag(n, -1);
  std::vector<Index> below(n, 0);  // strictly-lower entries per column
  // Row k of L is the set of etree paths from the entries of column k of the upper triangle up
  // to k; walking them once per row gives both the tree and the column counts.
  for (std::size_t k = 0; k < n; ++k) {
    flag[k] = Index(k);
    for (Index p = upper.colptr[k]; p < upper.colptr[k + 1]; ++p) {
      for (Index i = upper.rowind[p]; flag[i] != Index(k); i = s.parent[i]) {
        if (s.parent[i] == -1) s.parent[i] = Index(k);
        ++below[i];
        flag[i] = Index(k);
      }
    }
  }
  s.col_start.assign(n + 1, 0);
  for (std::size_t j = 0; j < n; ++j) s.col_start[j + 1] = s.col_start[j] + 1 + below[j];
  s.stored = static_cast<std::size_t>(s.col_start[n]);
  s.row_index.assign(s.stored, 0);
  std::vector<Index> next(n);
  for (std::size_t j = 0; j < n; ++j) {
    s.row_index[s.col_start[j]] = Index(j);
    next[j] = s.col_start[j] + 1;
  }
  std::fill(flag.begin(), flag.end(), -1);
  for (std::size_t k = 0; k < n; ++k) {
    flag[k] = Index(k);
    for (Index p = upper.colptr[k]; p < upper.colptr[k + 1]; ++p) {
      for (Index i = upper.rowind[p]; flag[i] != Index(k); i = s.parent[i]) {
        s.row_index[next[i]++] = Index(k);  // rows arrive in ascending k
        flag[i] = Index(k);
      }
    }
  }
}

}  // namespace brq_solver::detail
