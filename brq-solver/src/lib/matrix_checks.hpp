// Checks of what callers hand to the solvers: matrix structure, right-hand sides, factors.
#pragma once

#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/symbolic_factor.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver::detail {

// Throws std::invalid_argument unless colptr, rowind and values describe an n x n matrix.
void check_csc(const CscMatrix& matrix);

// Throws std::invalid_argument unless the right-hand side has the factor's row count.
void check_rhs(const DenseColumns& rhs, std::size_t n);

// The analysis behind a factor, after checking that the factor is complete (a factor that was
// default-built or whose values were resized by hand is a caller mistake).
const SymbolicStructure& factor_structure(const SharedSymbolic& symbolic, std::size_t value_count);

// The supernodal kernels index dense blocks with BLAS's 32-bit integers.
bool fits_blas_indices(const SymbolicStructure& s);

}  // namespace brq_solver::detail
