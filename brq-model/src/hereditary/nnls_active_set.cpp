// Non-negative least squares by a drop-only active set on the normal equations.
#include "brq_model/hereditary/kelvin_chain.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace brq_model::hereditary {
namespace {

using Matrix = std::vector<std::vector<double>>;

// Gaussian elimination with partial pivoting; an exactly zero pivot means no solution.
std::vector<double> solve_dense(Matrix g, std::vector<double> h) {
  // g and h are taken by value, so elimination reduces the copies to upper triangular form before
  // back substitution.
  const std::size_t n = h.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t pivot = k;
    for (std::size_t r = k + 1; r < n; ++r) {
      if (std::abs(g[r][k]) > std::abs(g[pivot][k])) pivot = r;
    }
    // The pivot is the largest magnitude in the column; if even that is exactly zero the system is
    // singular.
    if (g[pivot][k] == 0.0) throw HereditaryError::fit_degenerate();
    std::swap(g[k], g[pivot]);
    std::swap(h[k], h[pivot]);
    for (std::size_t r = k + 1; r < n; ++r) {
      const double f = g[r][k] / g[k][k];
      for (std::size_t c = k; c < n; ++c) g[r][c] -= f * g[k][c];
      h[r] -= f * h[k];
    }
  }
  std::vector<double> x(n);
  for (std::size_t k = n; k-- > 0;) {
    double s = h[k];
    for (std::size_t c = k + 1; c < n; ++c) s -= g[k][c] * x[c];
    x[k] = s / g[k][k];
  }
  return x;
}

}  // namespace

// Starts with every column free, solves least squares on the free columns through the normal
// equations, drops the most negative coefficient and repeats; a dropped column never returns, and
// dropped columns read zero in the result.
std::vector<double> nnls_active_set(const std::vector<std::vector<double>>& a_rows,
                                    const std::vector<double>& b, std::size_t m, std::size_t n) {
  if (a_rows.size() < m || b.size() < m) {
    throw std::invalid_argument("nnls_active_set: fewer rows than the row count");
  }
  for (std::size_t i = 0; i < m; ++i) {
    if (a_rows[i].size() < n) throw std::invalid_argument("nnls_active_set: a row is shorter than the column count");
  }
  // With no columns there is nothing to fit.
  if (n == 0) throw HereditaryError::fit_degenerate();

  std::vector<std::size_t> free_cols(n);
  for (std::size_t k = 0; k < n; ++k) free_cols[k] = k;

  for (;;) {
    const std::size_t p = free_cols.size();
    Matrix g(p, std::vector<double>(p, 0.0));
    std::vector<double> h(p, 0.0);
    // G = A_F^T A_F and h = A_F^T b over the first m rows, rebuilt each pass for the current free
    // columns.
    for (std::size_t i = 0; i < m; ++i) {
      const std::vector<double>& row = a_rows[i];
      for (std::size_t r = 0; r < p; ++r) {
        const double ar = row[free_cols[r]];
        h[r] += ar * b[i];
        for (std::size_t c = 0; c < p; ++c) g[r][c] += ar * row[free_cols[c]];
      }
    }
    // Tikhonov shift relative to the largest diagonal keeps nearly collinear
    // exponentials solvable without changing a well-posed fit.
    double g_max = 0.0;
    for (std::size_t r = 0; r < p; ++r) {
      if (g[r][r] > g_max) g_max = g[r][r];
    }
    // The floor keeps the shift positive when every free column is zero.
    if (g_max < 1e-300) g_max = 1e-300;
    // A largest diagonal of 64, for example, adds 6.4e-11 to each diagonal entry.
    for (std::size_t r = 0; r < p; ++r) g[r][r] += 1e-12 * g_max;

    const std::vector<double> x = solve_dense(std::move(g), std::move(h));

    // worst stays p when no coefficient is negative, which ends the loop.
    std::size_t worst = p;
    for (std::size_t r = 0; r < p; ++r) {
      if (x[r] < 0.0 && (worst == p || x[r] < x[worst])) worst = r;
    }
    if (worst == p) {
      std::vector<double> w(n, 0.0);
      for (std::size_t r = 0; r < p; ++r) w[free_cols[r]] = x[r];
      return w;
    }
    free_cols.erase(free_cols.begin() + static_cast<std::ptrdiff_t>(worst));
    // Each pass removes one column, so the loop ends after at most n passes.
    if (free_cols.empty()) throw HereditaryError::fit_degenerate();
  }
}

}  // namespace brq_model::hereditary
