// The characteristic polynomial of the aeroelastic modal system and its roots.
#include <algorithm>
#include <cmath>

#include "brq_analysis/wind/flutter.hpp"

namespace brq_analysis::wind {

namespace {

using Complex = std::complex<double>;

// Row-major square matrix of order n for the Faddeev–LeVerrier recursion.
struct Square {
  // Row-major storage: element (i, j) sits at v[i·n + j]. For order 4, (1, 2) is v[6]. All
  // elements start at zero.
  std::size_t n;
  std::vector<double> v;
  explicit Square(std::size_t order) : n(order), v(order * order, 0.0) {}
  double& operator()(std::size_t i, std::size_t j) { return v[i * n + j]; }
  double operator()(std::size_t i, std::size_t j) const { return v[i * n + j]; }
};

}  // namespace

// Returns the 2n + 1 coefficients of det(λ − A), highest power first with c[0] = 1. This is the
// order polynomial_roots evaluates them in.
std::vector<double> flutter_char_poly(const DenseMatrix& k_hat, const DenseMatrix& c_hat, std::size_t n) {
  const std::size_t order = 2 * n;
  Square a(order);  // [[0, I], [−K̂, −Ĉ]]
  for (std::size_t i = 0; i < n; ++i) {
    a(i, n + i) = 1.0;
    for (std::size_t j = 0; j < n; ++j) {
      a(n + i, j) = -k_hat(i, j);
      a(n + i, n + j) = -c_hat(i, j);
    }
  }
  std::vector<double> c(order + 1, 0.0);
  c[0] = 1.0;
  Square m = a, shifted(order);
  for (std::size_t i = 1; i <= order; ++i) {
    double trace = 0.0;
    for (std::size_t d = 0; d < order; ++d) trace += m(d, d);
    c[i] = -trace / static_cast<double>(i);
    if (i == order) break;
    // The product reads `shifted` rather than m, so m can be overwritten in place.
    shifted = m;
    for (std::size_t d = 0; d < order; ++d) shifted(d, d) += c[i];
    for (std::size_t r = 0; r < order; ++r)
      for (std::size_t col = 0; col < order; ++col) {
        double s = 0.0;
        for (std::size_t k = 0; k < order; ++k) s += a(r, k) * shifted(k, col);
        m(r, col) = s;
      }
  }
  return c;
}

std::optional<std::vector<std::complex<double>>> polynomial_roots(std::span<const double> coeffs,
                                                                  double* last_correction) {
  // The coefficients run highest power first. Empty or single-coefficient input has no roots.
  const std::size_t degree = coeffs.empty() ? 0 : coeffs.size() - 1;
  std::vector<Complex> z(degree);
  if (degree == 0) return z;
  double bound = 0.0;
  for (std::size_t k = 1; k <= degree; ++k) bound = std::max(bound, std::abs(coeffs[k]));
  // For a monic polynomial such as flutter_char_poly returns, every root lies within 1 + max
  // |c_k|.
  bound += 1.0;
  // The start points are distinct powers of one complex number, so no two coincide and the first
  // products d are nonzero.
  const Complex seed(0.4, 0.9);
  Complex power = 1.0;
  for (std::size_t k = 0; k < degree; ++k) {
    power *= seed;
    z[k] = bound * power;  // R·(0.4 + 0.9i)^(k+1)
  }
  double largest = 0.0;  // a NaN correction sticks through its sweep
  bool converged = false;
  // Each sweep corrects every root by p(z_k)/Π(z_k − z_j). It updates in place, so later roots in
  // the same sweep already see new values. Sweeps stop when the largest step falls below 1e-13, or
  // after 200.
  for (int sweep = 0; sweep < 200 && !converged; ++sweep) {
    largest = 0.0;
    for (std::size_t k = 0; k < degree; ++k) {
      Complex p = coeffs[0];
      for (std::size_t i = 1; i <= degree; ++i) p = p * z[k] + coeffs[i];
      Complex d = 1.0;
      for (std::size_t j = 0; j < degree; ++j)
        if (j != k) d *= z[k] - z[j];
      if (std::isnan(std::abs(d))) largest = std::abs(d);  // a NaN root poisons the sweep
      // A product below 1e-300, or a NaN, leaves that root unmoved this sweep rather than dividing
      // by it.
      if (!(std::abs(d) >= 1e-300)) continue;
      const Complex step = p / d;
      z[k] -= step;
      const double size = std::abs(step);
      if (std::isnan(size) || size > largest) largest = size;
    }
    converged = largest < 1e-13;
  }
  if (last_correction != nullptr) *last_correction = largest;
  // An unconverged run still passes if its last correction is within 1e-6·bound: with bound 11, up
  // to 1.1e-5. A NaN fails the test and yields nullopt.
  if (!converged && !(largest <= 1e-6 * bound)) return std::nullopt;
  return z;
}

}  // namespace brq_analysis::wind
