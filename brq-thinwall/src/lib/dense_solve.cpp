// Dense Gaussian elimination for the cell systems.
#include "dense_solve.hpp"

#include <cmath>
#include <utility>

#include "brq_model/interrupt.hpp"
#include "brq_thinwall/thinwall_error.hpp"

namespace brq_thinwall {

namespace {
void check_pivot(double p) {
  if (!(std::isfinite(p) && std::abs(p) >= 1e-300)) throw ThinWallError(ThinWallError::SingularTorsion{});
}
}  // namespace

// m and rhs are taken by value and overwritten: forward elimination to upper-triangular form, then
// back substitution. m must hold rhs.size() squared entries, row-major.
std::vector<double> solve_dense(std::vector<double> m, std::vector<double> rhs, Pivoting pivoting) {
  const std::size_t n = rhs.size();
  for (std::size_t col = 0; col < n; ++col) {
    brq_model::check_interrupt();  // a column costs up to n² operations: milliseconds at 3,000 walls
    std::size_t pivot = col;
    if (pivoting == Pivoting::Partial)
      for (std::size_t r = col + 1; r < n; ++r)
        if (std::abs(m[r * n + col]) > std::abs(m[pivot * n + col])) pivot = r;
    const double p = m[pivot * n + col];
    // Checked before any swap; with Pivoting::None, a zero on the diagonal throws even when a row
    // below could serve.
    check_pivot(p);
    if (pivot != col) {
      for (std::size_t j = 0; j < n; ++j) std::swap(m[col * n + j], m[pivot * n + j]);
      std::swap(rhs[col], rhs[pivot]);
    }
    for (std::size_t r = col + 1; r < n; ++r) {
      const double f = m[r * n + col] / p;
      // Rows already zero in this column are skipped.
      if (f == 0.0) continue;
      for (std::size_t j = col; j < n; ++j) m[r * n + j] -= f * m[col * n + j];
      rhs[r] -= f * rhs[col];
    }
  }
  std::vector<double> x(n);
  // r-- > 0 runs r from n-1 down to 0 without unsigned wraparound.
  for (std::size_t r = n; r-- > 0;) {
    double s = rhs[r];
    for (std::size_t j = r + 1; j < n; ++j) s -= m[r * n + j] * x[j];
    check_pivot(m[r * n + r]);
    x[r] = s / m[r * n + r];
  }
  return x;
}

}  // namespace brq_thinwall
