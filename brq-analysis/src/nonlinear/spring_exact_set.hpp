// The Newton solve of a set of the springs themselves (held springs without stiffness): the set's
// own factor when it leaves no part free, one solve; else conjugate gradients on the set's exact
// equations, preconditioned by the factor of the same set with each held spring keeping
// kNearExactShare of the structure's diagonal at its equation, which differs from them by tiny
// diagonal terms. A direction in which the exact set has no stiffness is a mechanism of the set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "nonlinear/spring_newton.hpp"

namespace brq_analysis::nonlinear {

NewtonSolve exact_newton(const ContactProblem& problem, std::uint64_t solves_allowed);

// At a settled point, the held spring (none of `rested`) on which a part that the set leaves free
// comes to rest first when pulled back toward its springs; nothing when the set leaves no part
// free or the solves run out.
std::optional<std::size_t> resting_term(const ContactProblem& problem, const ContactPoint& at,
                                        std::span<const std::size_t> rested, std::uint64_t solves_allowed);

}  // namespace brq_analysis::nonlinear
