// Norms for convergence tests that a non-finite vector can never pass.
#pragma once

#include <span>

#include "brq_solver/csc_matrix.hpp"

namespace brq_analysis::nonlinear {

// Largest |v_i| (0 for an empty vector). Any NaN or infinite entry makes the result NaN, so every
// ordered comparison with it (≤ tol, < previous) is false and a broken residual never converges.
double inf_norm(std::span<const double> v);

// Euclidean norm (brq_model::euclidean_norm); NaN when an entry is NaN, infinite when one is
// infinite, finite for a finite vector whose norm fits in a double.
double norm2(std::span<const double> v);

// work_i += Σ_j |m_ij|·|u_j|: the size of the products of m·u before they cancel.
void add_abs_products(const brq_solver::CscMatrix& m, std::span<const double> u, std::span<double> work);

// The rounding level of sums whose terms have the per-row magnitudes `terms`: a few eps times the
// largest. NaN when a magnitude is not finite, so that no residual passes against it.
double rounding_floor(std::span<const double> terms);

}  // namespace brq_analysis::nonlinear
