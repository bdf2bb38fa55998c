// Dense LU with partial pivoting for the section (3x3) and element (6x6) matrices, and for the
// element's coupled system of basic forces and station planes (a size known at run time).
#include "brq_fiber/linalg/small_lu.hpp"

#include <cfloat>
#include <cmath>
#include <utility>

namespace brq_fiber::linalg {

namespace {

// Factorises the n×n matrix reached through at(i, j) in place, recording the row order in perm;
// false at the first pivot of at most 1e-14 times the largest entry (a relative threshold:
// scaling the whole matrix does not change the verdict).
template <typename At, typename Perm>
bool factor_in_place(At at, Perm& perm, std::size_t n) {
  double largest = DBL_MIN;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) largest = std::fmax(largest, std::abs(at(i, j)));
  const double tau = 1e-14 * largest;
  for (std::size_t i = 0; i < n; ++i) perm[i] = i;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    for (std::size_t i = k + 1; i < n; ++i) {
      if (std::abs(at(i, k)) > std::abs(at(p, k))) p = i;
    }
    if (!(std::abs(at(p, k)) > tau)) return false;
    if (p != k) {
      for (std::size_t j = 0; j < n; ++j) std::swap(at(p, j), at(k, j));
      std::swap(perm[p], perm[k]);
    }
    for (std::size_t i = k + 1; i < n; ++i) {
      const double l = at(i, k) / at(k, k);
      at(i, k) = l;
      for (std::size_t j = k + 1; j < n; ++j) at(i, j) -= l * at(k, j);
    }
  }
  return true;
}

// Forward then back substitution with factors reached through lu(i, j); x and b may not alias.
template <typename At, typename Perm, typename In, typename Out>
void substitute(At lu, const Perm& perm, std::size_t n, const In& b, Out& x) {
  for (std::size_t i = 0; i < n; ++i) {
    double s = b[perm[i]];
    for (std::size_t j = 0; j < i; ++j) s -= lu(i, j) * x[j];
    x[i] = s;
  }
  for (std::size_t i = n; i-- > 0;) {
    double s = x[i];
    for (std::size_t j = i + 1; j < n; ++j) s -= lu(i, j) * x[j];
    x[i] = s / lu(i, i);
  }
}

}  // namespace

template <std::size_t N>
std::optional<LuFactors<N>> lu_pp(const Matrix<N>& a) {
  LuFactors<N> f{a, {}};
  if (!factor_in_place([&](std::size_t i, std::size_t j) -> double& { return f.lu[i][j]; }, f.perm, N))
    return std::nullopt;
  return f;
}

template <std::size_t N>
Vector<N> lu_solve(const LuFactors<N>& f, const Vector<N>& b) {
  Vector<N> x{};
  substitute([&](std::size_t i, std::size_t j) { return f.lu[i][j]; }, f.perm, N, b, x);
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

std::optional<DenseLu> lu_pp(std::size_t n, std::vector<double> a) {
  DenseLu f{n, std::move(a), std::vector<std::size_t>(n)};
  if (!factor_in_place([&](std::size_t i, std::size_t j) -> double& { return f.lu[n * i + j]; }, f.perm, n))
    return std::nullopt;
  return f;
}

std::vector<double> lu_solve(const DenseLu& f, const std::vector<double>& b) {
  std::vector<double> x(f.n, 0.0);
  substitute([&](std::size_t i, std::size_t j) { return f.lu[f.n * i + j]; }, f.perm, f.n, b, x);
  return x;
}

template std::optional<LuFactors<3>> lu_pp<3>(const Matrix<3>&);
template std::optional<LuFactors<6>> lu_pp<6>(const Matrix<6>&);
template Vector<3> lu_solve<3>(const LuFactors<3>&, const Vector<3>&);
template Vector<6> lu_solve<6>(const LuFactors<6>&, const Vector<6>&);
template std::optional<Matrix<3>> inv_via_lu<3>(const Matrix<3>&);
template std::optional<Matrix<6>> inv_via_lu<6>(const Matrix<6>&);

}  // namespace brq_fiber::linalg
