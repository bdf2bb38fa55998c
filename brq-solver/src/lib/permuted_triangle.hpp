// One triangle of the input matrix, symmetrically permuted, in the program's index type.
#pragma once

#include <vector>

#include "brq_solver/csc_matrix.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver::detail {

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

// `sources`, when given, receives for each entry of the result the position of the matrix entry
// it was copied from, so that a matrix of the same pattern can be laid out by a gather.
PermutedTriangle permuted_triangle(const CscMatrix& matrix, const std::vector<Index>& inv_perm,
                                   Triangle triangle, std::vector<std::size_t>* sources = nullptr);

// √a_jj of the triangle's matrix, duplicates summed, in its column order. A factor that passed the
// pivot test has a_jj >= L_jj² > 0.
std::vector<double> diagonal_roots(const PermutedTriangle& triangle, std::size_t n);

}  // namespace brq_solver::detail
