// Structural checks of caller input and the symmetric permutation of the input matrix.
#pragma once

#include <vector>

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

// One triangle of C = P A Pᵀ, reading A as symmetric from its upper triangle (row <= column).
// Duplicates are kept: the numeric steps sum them as they scatter.
struct PermutedTriangle {
  std::vector<Index> colptr;
  std::vector<Index> rowind;
  std::vector<double> values;
};

enum class Triangle { Upper, Lower };

// The upper triangle of A itself, rows ascending in each column, duplicates summed (the form the
// factorisation library expects).
PermutedTriangle summed_upper(const CscMatrix& matrix);

PermutedTriangle permuted_triangle(const CscMatrix& matrix, const std::vector<Index>& inv_perm,
                                   Triangle triangle);

}  // namespace brq_solver::detail
