// Forward and backward substitution with a numeric factor, many right-hand sides per call.
#pragma once

#include <span>

#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/factors.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver::detail {

enum class FactorKind {
  Cholesky,  // L L^T: the diagonal of L is part of the triangle
  Ldlt,      // L D L^T: unit triangle, D on the diagonal positions
};

// LINPACK's condition probe of an LLᵀ factor of A, made as one more lane of a solve: with
// Ã = D·A·D, D = diag(1/√a_kk), the forward substitution of L̃ = D·L chooses z_k = ±1 as it reaches
// column k so that |ỹ_k| grows (L·y = D⁻¹·z, each b_k = ±√a_kk taking the sign of the partial sum),
// the backward one gives x = A⁻¹·D⁻¹·z, and x̃ = D⁻¹·x = Ã⁻¹·z. `roots` holds √a_kk in elimination
// order; `result` receives ‖x̃‖∞ (NaN when the lane met NaN), a lower bound of ‖Ã⁻¹‖∞ realised by
// z (‖z‖∞ = 1), the spread ‖x̃‖₂²/‖x̃‖∞², x in equation order and bᵀ·x = ‖L⁻¹·b‖².
struct ProbeLane {
  std::span<const double> roots;
  ConditionProbe result;
};

// Overwrites rhs with P^T L^-T [D^-1] L^-1 P rhs. Reads the factor only; all scratch is local.
// Given `probe` (Cholesky, supernodal), the probe rides in the first block of columns as one more
// lane: each column's bits are those of a solve without it.
void solve_with_factor(const SymbolicStructure& s, std::span<const double> values,
                       FactorKind kind, DenseColumns rhs, ProbeLane* probe = nullptr);

}  // namespace brq_solver::detail
