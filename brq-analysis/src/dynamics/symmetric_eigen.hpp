// The standard symmetric eigen step behind the generalized solvers, and the reduction steps they
// are built from (kept apart so that the benchmark can time each one).
#pragma once

#include <cstddef>
#include <vector>

#include "brq_analysis/dynamics/dense_kernels.hpp"

namespace brq_analysis::dynamics::detail {

// LAPACK dsyevd is the production path; Eigen's solver stays as the reference it is checked and
// timed against.
enum class SymmetricEigenMethod { Lapack, Eigen };
enum class EigenOutput { ValuesOnly, ValuesAndVectors };

// Decomposes the symmetric matrix whose lower triangle is held in `c`. On success `values` holds
// the eigenvalues ascending and, for ValuesAndVectors, `c` holds the orthonormal eigenvectors as
// its columns. Returns false when the decomposition fails or gives a non-finite value.
bool symmetric_eigen(DenseMatrix& c, std::vector<double>& values, EigenOutput output,
                     SymmetricEigenMethod method = SymmetricEigenMethod::Lapack);

// C = L⁻¹·A·L⁻ᵀ, not symmetrised: W = L⁻¹·A column by column, then C = W·L⁻ᵀ row by row.
DenseMatrix reduce_to_standard(const DenseMatrix& a, const DenseMatrix& l);

// Y := L⁻ᵀ·Y, every column of Y in place.
void back_transform(const DenseMatrix& l, DenseMatrix& y);

bool all_finite(const std::vector<double>& values);
// Every entry on or below the diagonal is finite.
bool lower_finite(const DenseMatrix& a);

}  // namespace brq_analysis::dynamics::detail
