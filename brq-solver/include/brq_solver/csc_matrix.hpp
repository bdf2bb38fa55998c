// Sparse and dense matrix records exchanged with the solvers.
#pragma once

#include <cstddef>
#include <vector>

namespace brq_solver {

// Square matrix of order n in compressed-column form. Both triangles are stored, duplicates
// summed, explicit zeros kept in the pattern (a refactorisation needs the same pattern each time).
// Column j holds rows rowind[colptr[j] .. colptr[j+1]) with values at the same positions.
// The factorisations read the matrix as symmetric from its upper triangle (row <= column).
struct CscMatrix {
  std::size_t n = 0;
  std::vector<std::size_t> colptr;  // n + 1 entries, colptr[0] == 0
  std::vector<std::size_t> rowind;  // colptr[n] entries, each < n
  std::vector<double> values;       // colptr[n] entries
};

// Dense column-major matrix owned by the caller: entry (i, j) at data[i + j * rows].
struct DenseColumns {
  double* data = nullptr;
  std::size_t rows = 0;
  std::size_t cols = 0;
};

}  // namespace brq_solver
