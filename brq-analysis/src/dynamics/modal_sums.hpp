// Shared pieces of the quadratic modal combinations.
#pragma once

#include <span>

#include "brq_analysis/dynamics/response_spectrum.hpp"

namespace brq_analysis::dynamics::detail {

// Callers guarantee list lengths and directions; a breach throws std::invalid_argument rather
// than reading out of bounds.
void require(bool holds, const char* what);

// √s, with 0 for a sum that rounds negative; a NaN sum stays NaN so that a bad input is seen.
double sqrt_of_sum(double s);

// Σ_i Σ_k (v_i·ρ_ik)·v_k, i outer, k inner.
double quadratic_form(std::span<const double> v, const CqcRho& rho);

}  // namespace brq_analysis::dynamics::detail
