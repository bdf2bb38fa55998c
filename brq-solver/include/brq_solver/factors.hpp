// Numeric factors: values laid out on a shared symbolic analysis.
#pragma once

#include <cstddef>
#include <vector>

#include "brq_solver/symbolic_factor.hpp"

namespace brq_solver {

// L of K = L Lᵀ (permuted).
struct CholeskyFactor {
  std::vector<double> values;  // stored-value count of `symbolic`
  SharedSymbolic symbolic;
  // √k_kk of the factored matrix in elimination order: the scale of each unknown in the matrix
  // scaled to a unit diagonal, which the condition probe of a solve measures.
  std::vector<double> diagonal_roots;
};

// What the condition probe of a solve found (SparseCholesky::solve_and_probe): `inverse_norm`, a
// lower estimate of ‖Ã⁻¹‖∞ for the factored matrix scaled to a unit diagonal, realised by a vector
// x̃ = Ã⁻¹·z; `spread`, ‖x̃‖₂²/‖x̃‖∞², about how many unknowns its softest modes move. `solution` is
// x = D·x̃ in equation order (the unscaled solve of the right-hand side b = D⁻¹·z, its direction the
// softest modes' when they dominate), and `energy` = bᵀ·x = zᵀ·Ã⁻¹·z. Empty and 0 when the lane met
// NaN or nothing.
struct ConditionProbe {
  double inverse_norm = 0.0;
  double spread = 1.0;
  std::vector<double> solution;
  double energy = 0.0;
};

struct Inertia {
  std::size_t negative = 0;
  std::size_t zero = 0;
  std::size_t positive = 0;
  bool operator==(const Inertia&) const = default;
};

// L D Lᵀ (permuted): strictly lower part of the unit factor L, pivots D on the diagonal positions.
struct LdltFactor {
  std::vector<double> values;  // stored-value count of `symbolic`
  SharedSymbolic symbolic;

  // The n pivots in elimination order (not equation order).
  std::vector<double> d_values() const;
  // Counts of negative, zero (0.0 or NaN) and positive pivots: by Sylvester's law the
  // eigenvalue signs of the matrix.
  Inertia inertia() const;
};

}  // namespace brq_solver
