// The compile-time solver interface shared by SparseCholesky and SparseLdlt.
#pragma once

#include <concepts>

#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/solve_result.hpp"

namespace brq_solver {

// factor(matrix) builds a new factor; solve_in_place(factor, rhs) overwrites each column of rhs
// (n rows, any number of columns) with the solution of K x = that column.
template <typename S>
concept LinearSolver = requires(const CscMatrix& matrix, const typename S::Factor& factor,
                                DenseColumns rhs) {
  { S::factor(matrix) } -> std::same_as<SolveResult<typename S::Factor>>;
  { S::solve_in_place(factor, rhs) } -> std::same_as<void>;
};

}  // namespace brq_solver
