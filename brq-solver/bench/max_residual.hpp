// Relative residual of a solution, shared by the factorisation benchmarks.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "brq_solver/csc_matrix.hpp"

namespace brq_bench {

// max |A x - b| / max |b| for one column x, b.
inline double max_residual(const brq_solver::CscMatrix& a, const std::vector<double>& x,
                           const std::vector<double>& b) {
  std::vector<double> ax(a.n, 0.0);
  for (std::size_t j = 0; j < a.n; ++j)
    for (std::size_t p = a.colptr[j]; p < a.colptr[j + 1]; ++p) ax[a.rowind[p]] += a.values[p] * x[j];
  double r = 0.0, scale = 0.0;
  for (std::size_t i = 0; i < a.n; ++i) {
    r = std::max(r, std::abs(ax[i] - b[i]));
    scale = std::max(scale, std::abs(b[i]));
  }
  return r / scale;
}

}  // namespace brq_bench
