// Cholesky factor, triangular substitutions and the dense product.
#include "brq_analysis/dynamics/dense_kernels.hpp"

#include <cassert>
#include <cmath>

#include "brq_solver/blas.hpp"
#include "brq_solver/pivot_rule.hpp"
#include "panel_cholesky.hpp"
#include "symmetric_eigen.hpp"

namespace brq_analysis::dynamics {

std::optional<DenseMatrix> cholesky_lower(const DenseMatrix& a) {
  const std::size_t n = a.n;
  DenseMatrix l;
  l.n = n;
  brq_solver::resize_with_read_slack(l.values, n * n);
  if (n == 0) return l;
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = j; i < n; ++i) l(i, j) = a(i, j);

  // Factored in panels (Ctrl-C is looked for between them); LAPACK stops at a pivot that is <= 0
  // but lets a NaN pivot through, so every pivot is tested again here: zero, negative and NaN
  // pivots are refused, and so is a positive pivot within rounding of zero (a mechanism of K, a
  // massless mode of M).
  if (detail::factor_lower_in_panels(l.values.data(), n) != 0) return std::nullopt;
  for (std::size_t j = 0; j < n; ++j)
    if (!brq_solver::pivot_is_positive(l(j, j), a(j, j))) return std::nullopt;
  if (!detail::lower_finite(l)) return std::nullopt;
  return l;
}

std::vector<double> forward_subst(const DenseMatrix& l, std::span<const double> b) {
  const std::size_t n = l.n;
  assert(b.size() >= n);
  // Column-oriented: each y[i] still subtracts its terms in increasing j, as the row form does.
  std::vector<double> y(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t j = 0; j < n; ++j) {
    y[j] /= l(j, j);
    const double yj = y[j];
    const double* col = &l.values[j * n];
    for (std::size_t i = j + 1; i < n; ++i) y[i] -= col[i] * yj;
  }
  return y;
}

std::vector<double> back_subst_t(const DenseMatrix& l, std::span<const double> y) {
  const std::size_t n = l.n;
  assert(y.size() >= n);
  std::vector<double> x(n, 0.0);
  for (std::size_t i = n; i-- > 0;) {
    // Column i of L below the diagonal is row i of Lᵀ: contiguous.
    const double* col = &l.values[i * n];
    double s = y[i];
    for (std::size_t k = i + 1; k < n; ++k) s -= col[k] * x[k];
    x[i] = s / col[i];
  }
  return x;
}

std::vector<double> chol_solve(const DenseMatrix& l, std::span<const double> b) {
  return back_subst_t(l, forward_subst(l, b));
}

std::vector<double> matvec(const DenseMatrix& a, std::span<const double> x) {
  assert(x.size() <= a.n);
  const std::size_t n = a.n;
  std::vector<double> y(n, 0.0);
  // Column by column: each y[r] accumulates its terms in increasing column order.
  for (std::size_t c = 0; c < x.size(); ++c) {
    const double xc = x[c];
    const double* col = &a.values[c * n];
    for (std::size_t r = 0; r < n; ++r) y[r] += col[r] * xc;
  }
  return y;
}

}  // namespace brq_analysis::dynamics
