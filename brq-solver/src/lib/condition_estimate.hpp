// A lower estimate of the condition of an LLᵀ-factored matrix scaled to a unit diagonal.
//
// Ã = D·A·D with D = diag(1/√a_jj) is what a change of units leaves alone (it scales A by a
// diagonal), so its condition is the one that says how many digits a solve keeps, in any units.
// Its factor is L̃ = D·L. The estimate is the classic one of LINPACK: z_j = ±1 chosen as the
// forward substitution ỹ = L̃⁻¹·z reaches column j, so that |ỹ_j| grows, then x̃ = L̃⁻ᵀ·ỹ = Ã⁻¹·z
// and κ̂ = ‖Ã‖∞·‖x̃‖∞, realised by an actual vector, hence never above κ∞(Ã).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"

namespace brq_solver::detail {

// The greedy forward substitution for the columns of supernode sn of a supernodal LLᵀ factor, as
// soon as sn is factored: reads ỹ of its descendants (through the planned updates, whose rows
// reach sn's columns), writes sn's own entries of ỹ, in elimination order. `diagonal` holds a_jj of
// sn's columns (the permuted matrix, duplicates summed). The arithmetic of a column does not depend
// on which thread factors it.
void greedy_forward_supernode(const SymbolicStructure& s, std::span<const double> values, std::size_t sn,
                              const double* diagonal, std::span<double> y);

// κ̂ from the greedy ỹ of a finite factor (consumed: the back substitution runs in place) and the
// permuted lower triangle of the matrix factored.
double condition_from_greedy(const SymbolicStructure& s, std::span<const double> values,
                             const PermutedTriangle& lower, std::vector<double> y);

}  // namespace brq_solver::detail
