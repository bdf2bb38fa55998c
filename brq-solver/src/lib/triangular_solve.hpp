// Forward and backward substitution with a numeric factor, many right-hand sides per call.
#pragma once

#include <span>

#include "brq_solver/csc_matrix.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver::detail {

enum class FactorKind {
  Cholesky,  // L L^T: the diagonal of L is part of the triangle
  Ldlt,      // L D L^T: unit triangle, D on the diagonal positions
};

// Overwrites rhs with P^T L^-T [D^-1] L^-1 P rhs. Reads the factor only; all scratch is local.
void solve_with_factor(const SymbolicStructure& s, std::span<const double> values,
                       FactorKind kind, DenseColumns rhs);

}  // namespace brq_solver::detail
