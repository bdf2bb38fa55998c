// Norms for convergence tests that a non-finite vector can never pass.
#pragma once

#include <span>

namespace brq_analysis::nonlinear {

// Largest |v_i| (0 for an empty vector). Any NaN or infinite entry makes the result NaN, so every
// ordered comparison with it (≤ tol, < previous) is false and a broken residual never converges.
double inf_norm(std::span<const double> v);

}  // namespace brq_analysis::nonlinear
