// Structural checks that run before any index of the input is trusted.
#include "matrix_checks.hpp"

#include <limits>
#include <stdexcept>
#include <string>

namespace brq_solver::detail {

// Checks run in an order that makes each later read safe: colptr's size first (the short-circuit
// keeps front() off an empty vector), then that it never decreases, so colptr[n] is the largest
// offset, then the array lengths against it, and only then the row indices.
void check_csc(const CscMatrix& m) {
  if (m.colptr.size() != m.n + 1 || m.colptr.front() != 0) {
    throw std::invalid_argument("compressed-column matrix: colptr must have n + 1 entries from 0");
  }
  for (std::size_t j = 0; j < m.n; ++j) {
    if (m.colptr[j + 1] < m.colptr[j]) {
      throw std::invalid_argument("compressed-column matrix: colptr decreases at column " +
                                  std::to_string(j));
    }
  }
  const std::size_t nnz = m.colptr[m.n];
  if (m.rowind.size() != nnz || m.values.size() != nnz) {
    throw std::invalid_argument(
        "compressed-column matrix: rowind and values need colptr[n] entries");
  }
  for (std::size_t p = 0; p < nnz; ++p) {
    // Only the range is checked: unsorted or repeated rows pass, and are summed later by the
    // numeric steps or by summed_upper.
    if (m.rowind[p] >= m.n) {
      throw std::invalid_argument("compressed-column matrix: row index " +
                                  std::to_string(m.rowind[p]) + " out of range");
    }
  }
}

void check_rhs(const DenseColumns& rhs, std::size_t n) {
  if (rhs.rows != n) {
    throw std::invalid_argument("right-hand side has " + std::to_string(rhs.rows) +
                                " rows for a factor of order " + std::to_string(n));
  }
  // With no columns or order 0 there is nothing to read, so a null pointer is accepted.
  if (rhs.cols > 0 && n > 0 && rhs.data == nullptr) {
    throw std::invalid_argument("right-hand side has no data");
  }
}

const SymbolicStructure& factor_structure(const SharedSymbolic& symbolic, std::size_t value_count) {
  if (!symbolic) throw std::invalid_argument("factor has no symbolic analysis");
  const SymbolicStructure& s = symbolic->structure();
  // A value count other than s.stored means the values were not laid out by this analysis.
  if (value_count != s.stored) {
    throw std::invalid_argument("factor values do not match its symbolic analysis");
  }
  return s;
}

bool fits_blas_indices(const SymbolicStructure& s) {
  return s.n <= std::size_t(std::numeric_limits<int>::max());
}

}  // namespace brq_solver::detail
