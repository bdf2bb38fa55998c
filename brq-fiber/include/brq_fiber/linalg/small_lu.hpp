// Fixed-size dense matrices (3x3 section, 6x6 element) and their LU factorisation with partial
// pivoting, values on the stack; the same factorisation for a size known at run time.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace brq_fiber::linalg {

template <std::size_t N>
using Vector = std::array<double, N>;
template <std::size_t N>
using Matrix = std::array<std::array<double, N>, N>;  // row-major: m[row][column]

template <std::size_t N>
struct LuFactors {
  Matrix<N> lu{};                      // unit lower factor below the diagonal, upper on and above
  std::array<std::size_t, N> perm{};  // row i of the factors is row perm[i] of the matrix
};

// Doolittle with row pivoting; none when a pivot is at most 1e-14 times the largest entry. Among
// equal pivot candidates the first row wins.
template <std::size_t N>
std::optional<LuFactors<N>> lu_pp(const Matrix<N>& a);

template <std::size_t N>
Vector<N> lu_solve(const LuFactors<N>& f, const Vector<N>& b);

// Column j of the inverse is the solve of the unit vector e_j; none when singular.
template <std::size_t N>
std::optional<Matrix<N>> inv_via_lu(const Matrix<N>& a);

// An n×n matrix, row by row, and its factors in the layout of LuFactors.
struct DenseLu {
  std::size_t n = 0;
  std::vector<double> lu;
  std::vector<std::size_t> perm;
};

std::optional<DenseLu> lu_pp(std::size_t n, std::vector<double> a);
std::vector<double> lu_solve(const DenseLu& f, const std::vector<double>& b);

extern template std::optional<LuFactors<3>> lu_pp<3>(const Matrix<3>&);
extern template std::optional<LuFactors<6>> lu_pp<6>(const Matrix<6>&);
extern template Vector<3> lu_solve<3>(const LuFactors<3>&, const Vector<3>&);
extern template Vector<6> lu_solve<6>(const LuFactors<6>&, const Vector<6>&);
extern template std::optional<Matrix<3>> inv_via_lu<3>(const Matrix<3>&);
extern template std::optional<Matrix<6>> inv_via_lu<6>(const Matrix<6>&);

}  // namespace brq_fiber::linalg
