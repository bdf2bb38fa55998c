// Dense LU with partial pivoting for the section (3x3) and element (6x6) matrices.
#include "brq_fiber/linalg/small_lu.hpp"

#include <cfloat>
#include <cmath>
#include <utility>

namespace brq_fiber::linalg {

template <std::size_t N>
std::optional<LuFactors<N>> lu_pp(const Matrix<N>& a) {
  // Relative threshold: scaling the whole matrix does not change the verdict.
  double largest = DBL_MIN;
  for (const auto& row : a) {
    for (double v : row) largest = std::fmax(largest, std::abs(v));
  }
  const double tau = 1e-14 * largest;

  LuFactors<N> f{a, {}};
  for (std::size_t i = 0; i < N; ++i) f.perm[i] = i;
  for (std::size_t k = 0; k < N; ++k) {
    std::size_t p = k;
    for (std::size_t i = k + 1; i < N; ++i) {
      if (std::abs(f.lu[i][k]) > std::abs(f.lu[p][k])) p = i;
    }
    if (!(std::abs(f.lu[p][k]) > tau)) return std::nullopt;
    if (p != k) {
      std::swap(f.lu[p], f.lu[k]);
      std::swap(f.perm[p], f.perm[k]);
    }
    for (std::size_t i = k + 1; i < N; ++i) {
      const double l = f.lu[i][k] / f.lu[k][k];
      f.lu[i][k] = l;
      for (std::size_t j = k + 1; j < N; ++j) f.lu[i][j] -= l * f.lu[k][j];
    }
  }
  return f;
}

template <std::size_t N>
Vector<N> lu_solve(const LuFactors<N>& f, const Vector<N>& b) {
  Vector<N> x{};
  for (std::size_t i = 0; i < N; ++i) {
    double s = b[f.perm[i]];
    for (std::size_t j = 0; j < i; ++j) s -= f.lu[i][j] * x[j];
    x[i] = s;
  }
  for (std::size_t i = N; i-- > 0;) {
    double s = x[i];
    for (std::size_t j = i + 1; j < N; ++j) s -= f.lu[i][j] * x[j];
    x[i] = s / f.lu[i][i];
  }
  return x;
}

template <std::size_t N>
std::optional<Matrix<N>> inv_via_lu(const Matrix<N>& a) {
  const std::optional<LuFactors<N>> f = lu_pp(a);
  if (!f) return std::nullopt;
  Matrix<N> inv{};
  for (std::size_t j = 0; j < N; ++j) {
    Vector<N> e{};
    e[j] = 1.0;
    const Vector<N> column = lu_solve(*f, e);
    for (std::size_t i = 0; i < N; ++i) inv[i][j] = column[i];
  }
  return inv;
}

template std::optional<LuFactors<3>> lu_pp<3>(const Matrix<3>&);
template std::optional<LuFactors<6>> lu_pp<6>(const Matrix<6>&);
template Vector<3> lu_solve<3>(const LuFactors<3>&, const Vector<3>&);
template Vector<6> lu_solve<6>(const LuFactors<6>&, const Vector<6>&);
template std::optional<Matrix<3>> inv_via_lu<3>(const Matrix<3>&);
template std::optional<Matrix<6>> inv_via_lu<6>(const Matrix<6>&);

}  // namespace brq_fiber::linalg
