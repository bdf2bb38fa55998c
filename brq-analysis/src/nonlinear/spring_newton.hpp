// The search for the set of springs in contact, on the law in which held springs keep a small share
// of their stiffness (strictly convex energy, every set positive definite). Each step solves the
// set of the current point: its Newton point moves every spring that is wrong at once. Those full
// steps are taken until a set comes back or kFullSteps have not settled; from there on a step is
// taken whole only when it lowers the energy and its set has not been jumped to before, otherwise
// cut to the least energy along it, so that the energy falls at every step and no set comes back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "nonlinear/spring_contact_problem.hpp"

namespace brq_analysis::nonlinear {

// Full steps taken before the steps must lower the energy: most beds settle within a few, and on
// a bed where the sets wander, steps that lower the energy settle sooner than more of them.
inline constexpr int kFullSteps = 20;

// From `start`: the point whose set holds at its own Newton point, with that set; nothing when the
// factor's solves reach `solves_allowed` first.
std::optional<ContactPoint> settle_held_share_set(const ContactProblem& problem, std::vector<double> start,
                                                  std::uint64_t solves_allowed);

}  // namespace brq_analysis::nonlinear
