// The small row-major dense matrix of the spectral wind operations.
#pragma once

#include <cstddef>
#include <vector>

namespace brq_analysis::wind {

struct DenseMatrix {
  std::size_t rows = 0, cols = 0;
  std::vector<double> values;  // row-major, rows·cols

  // Zero-filled; throws WindError (MatrixDimensions) above max_entries.
  static DenseMatrix zeros(std::size_t rows, std::size_t cols);
  double& operator()(std::size_t i, std::size_t j) { return values[i * cols + j]; }
  double operator()(std::size_t i, std::size_t j) const { return values[i * cols + j]; }

  static constexpr std::size_t max_entries = std::size_t{1} << 28;  // 2 GiB of doubles
};

// Square transpose and product (plain loops).
DenseMatrix dense_transpose(const DenseMatrix& a);
DenseMatrix dense_mul(const DenseMatrix& a, const DenseMatrix& b);

// Lower-triangular L with L·Lᵀ = A on the positive-definite part: a column whose pivot is at most
// 1e-12·|A[m][m]| stays zero, so semi-definite and singular blocks never fail.
DenseMatrix cholesky_lower_psd(const DenseMatrix& a);

// The n × n block S[3i+c][3j+c] of component c.
DenseMatrix extract_component_block(const DenseMatrix& s, std::size_t c, std::size_t n);

}  // namespace brq_analysis::wind
