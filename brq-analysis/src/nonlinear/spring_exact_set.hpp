// The Newton solve of a set of the springs themselves (held springs without stiffness): conjugate
// gradients on the set's exact equations, preconditioned by the factor of the same set with each
// held spring keeping kNearExactShare of the structure's diagonal at its equation, which differs
// from them by tiny diagonal terms. A direction in which the exact set has no stiffness is a
// mechanism of the set.
#pragma once

#include <cstdint>

#include "nonlinear/spring_newton.hpp"

namespace brq_analysis::nonlinear {

NewtonSolve exact_newton(const ContactProblem& problem, std::uint64_t solves_allowed);

}  // namespace brq_analysis::nonlinear
