// Solves with a tangent that is not symmetric in a few equations: K = K_s + U·C·Uᵀ, K_s held as
// an LDLᵀ factor, U the unit columns of a few equations, C a small dense block. Applied moments
// under large rotations give such a tangent: their load stiffness has a skew part on the loaded
// nodes' rotation unknowns, which the symmetric factorisation cannot hold.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "brq_solver/factors.hpp"

namespace brq_analysis::nonlinear {

struct LowRankRest {
  std::vector<std::size_t> equations;  // U; empty: K = K_s
  std::vector<double> c;               // k×k, row by row
  // Set by prepare(), for the factor it was given: Z = K_s⁻¹·U (n×k, column by column) and
  // (I + C·Uᵀ·Z)⁻¹ (k×k, row by row).
  std::vector<double> z;
  std::vector<double> s_inverse;

  bool empty() const noexcept { return equations.empty(); }
};

// Readies `rest` for solves with `factor` of n equations (Woodbury). When I + C·Uᵀ·Z is singular or not finite
// the rest is dropped and solves use K_s alone.
void prepare(const brq_solver::LdltFactor& factor, std::size_t n, LowRankRest& rest);

// x ← K⁻¹·x with K = K_s + U·C·Uᵀ; exactly the LDLᵀ solve when the rest is empty.
void solve_with_rest(const brq_solver::LdltFactor& factor, const LowRankRest& rest, std::span<double> x);

}  // namespace brq_analysis::nonlinear
