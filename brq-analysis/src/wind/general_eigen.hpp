// Eigenvalues, and right eigenvectors on request, of a small real square matrix (LAPACK dgeev).
#pragma once

#include <complex>
#include <optional>
#include <vector>

#include "brq_analysis/wind/dense.hpp"

namespace brq_analysis::wind::detail {

struct GeneralEigen {
  std::vector<std::complex<double>> values;
  std::vector<std::vector<std::complex<double>>> vectors;  // one per value, when asked for
};

// Absent when an entry is not finite or the QR iteration fails. A real eigenvalue has an
// imaginary part of exactly 0 and a real vector.
std::optional<GeneralEigen> general_eigen(const DenseMatrix& a, bool with_vectors);

}  // namespace brq_analysis::wind::detail
