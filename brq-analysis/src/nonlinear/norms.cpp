/*
 * Norms, an |M|·|u| accumulation and a rounding floor used by the nonlinear residual tests.
 */
#include "brq_analysis/nonlinear/norms.hpp"

#include <cmath>
#include <limits>

#include "brq_model/euclidean_norm.hpp"

namespace brq_analysis::nonlinear {

namespace {
// Measured stalls sit at 0.35–1.0 of eps times the absolute products; 8 leaves a wide margin.
constexpr double kRoundingMultiple = 8.0;
}  // namespace

double inf_norm(std::span<const double> v) {
  double m = 0.0;
  for (double x : v) {
    // Any non-finite entry makes the norm NaN, so every comparison with it is false.
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    const double a = std::fabs(x);
    if (a > m) m = a;
  }
  return m;
}

double norm2(std::span<const double> v) { return brq_model::euclidean_norm(v); }

// Adds |M|·|u| column by column into work, which is not cleared first; rows are those stored in
// the matrix.
void add_abs_products(const brq_solver::CscMatrix& m, std::span<const double> u, std::span<double> work) {
  for (std::size_t j = 0; j < m.n; ++j) {
    const double uj = std::fabs(u[j]);
    for (std::size_t p = m.colptr[j]; p < m.colptr[j + 1]; ++p) work[m.rowind[p]] += std::fabs(m.values[p]) * uj;
  }
}

double rounding_floor(std::span<const double> terms) {
  // Example: a largest term of 1e6 gives a floor of about 8 · 2.2e-16 · 1e6 ≈ 1.8e-9.
  return kRoundingMultiple * std::numeric_limits<double>::epsilon() * inf_norm(terms);
}

}  // namespace brq_analysis::nonlinear
