// A lower estimate of the condition of an LLᵀ-factored matrix scaled to a unit diagonal.
//
// Ã = D·A·D with D = diag(1/√a_jj) is what a change of units leaves alone (it scales A by a
// diagonal), so its condition is the one that says how many digits a solve keeps, in any units.
// Its factor is L̃ = D·L. The estimate is the classic one of LINPACK: z_j = ±1 chosen as the
// forward substitution ỹ = L̃⁻¹·z reaches column j, so that |ỹ_j| grows, then x̃ = L̃⁻ᵀ·ỹ = Ã⁻¹·z
// and κ̂ = ‖Ã‖∞·‖x̃‖∞, realised by an actual vector, hence never above κ∞(Ã).
//
// The numeric factorisation makes the forward substitution as it goes, each supernode as soon as
// it is factored, while its panel is at hand: the sums Σ_i L_ji·ỹ_i its descendants left for its
// columns, the greedy choice down its diagonal block, then its own columns' shares for the rows
// below, which its ancestors take up. Each column's arithmetic is the same whichever thread runs it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "brq_solver/csc_matrix.hpp"
#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver::detail {

// ỹ in elimination order, and for every entry of s.rows below a supernode's own columns the share
// Σ_c L_rc·ỹ_c of that supernode's columns for row r.
struct GreedyForward {
  std::vector<double> y;
  std::vector<double> shares;

  GreedyForward() = default;
  explicit GreedyForward(const SymbolicStructure& s) : y(s.n), shares(s.rows.size()) {}
  bool ready() const { return !y.empty(); }
};

// The forward substitution for the columns of supernode sn, once factored (its descendants done):
// `diagonal` holds a_jj of its columns (the permuted matrix, duplicates summed).
void greedy_forward_supernode(const SymbolicStructure& s, std::span<const double> values, std::size_t sn,
                              const double* diagonal, GreedyForward& g);

// κ̂ from the greedy ỹ of a finite supernodal factor (consumed: the back substitution runs in
// place, the supernodes of independent subtrees side by side) of `matrix` (both triangles stored),
// whose upper triangle with its duplicates summed (summed_upper) gives the diagonal.
double condition_from_greedy(const SymbolicStructure& s, std::span<const double> values,
                             const PermutedTriangle& upper, const CscMatrix& matrix, std::vector<double> y);

}  // namespace brq_solver::detail
