// Dense kernels of the dynamics and stability analyses: Cholesky factor, substitutions, product,
// and the generalized symmetric eigenproblem A x = λ B x reduced with the Cholesky factor of B.
//
// Matrices are the column-major brq_assembly::DenseMatrix. A non-positive pivot, a failed
// decomposition or a non-finite value in the input or the output is an absent result, never a
// message: each analysis words its own error.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "brq_assembly/global_matrices.hpp"

namespace brq_analysis::dynamics {

using brq_assembly::DenseMatrix;

// Largest order of a dense eigenproblem. Every dense analysis holds about eight matrices of this
// order (≈ 4 GB at 8000) and its decomposition takes minutes; larger models are refused before
// any dense allocation.
inline constexpr std::size_t kMaxDenseEigenOrder = 8000;

struct GeneralizedEigen {
  std::vector<double> values;                // ascending
  std::vector<std::vector<double>> vectors;  // vectors[j] belongs to values[j]; B-orthonormal
};

// Lower factor L with A = L·Lᵀ, exact zeros above the diagonal. Reads only the lower triangle of
// A. Absent when a pivot is not positive beyond rounding (brq_solver::pivot_is_positive: zero,
// negative, NaN, or L_jj² <= 1e-13·A_jj) or the factor is not finite.
std::optional<DenseMatrix> cholesky_lower(const DenseMatrix& a);

// y with L·y = b; b holds at least n values.
std::vector<double> forward_subst(const DenseMatrix& l, std::span<const double> b);
// x with Lᵀ·x = y, without forming Lᵀ; y holds at least n values.
std::vector<double> back_subst_t(const DenseMatrix& l, std::span<const double> y);
// x with L·Lᵀ·x = b.
std::vector<double> chol_solve(const DenseMatrix& l, std::span<const double> b);
// A·x over the first len(x) columns, each row summed in increasing column order; x not longer
// than the order of A.
std::vector<double> matvec(const DenseMatrix& a, std::span<const double> x);

// Eigenpairs of A x = λ B x for symmetric A (read whole) and symmetric positive definite B
// (lower triangle read). The reduced matrix L⁻¹·A·L⁻ᵀ is decomposed as formed, not symmetrised.
std::optional<GeneralizedEigen> generalized_eigen_sym(const DenseMatrix& a, const DenseMatrix& b);
// Eigenvalues only, ascending.
std::optional<std::vector<double>> generalized_eigenvalues_sym(const DenseMatrix& a, const DenseMatrix& b);

}  // namespace brq_analysis::dynamics
