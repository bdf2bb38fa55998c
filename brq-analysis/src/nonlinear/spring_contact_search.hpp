// The search for the set of springs in contact, from the point where the correction passes hand
// over. Exact sets first, each solved with its own factor: their Newton steps move every wrong
// spring at once and find the set of a long bed in a few dozen steps. Where a set leaves a part
// free that the loads drive, or its solve stalls, the held-share search runs instead (its shares
// tell loads that no set can carry), and the exact sets go on from its point. Parts that the
// answer's set leaves free are then brought to rest on their springs. On a structure of a few
// hundred equations, where that search gives up within half the solves, dense steps on the energy
// itself take the rest (springs far softer than the structure leave the factor of the sets unable
// to tell what they hold from a mechanism).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "brq_model/model.hpp"
#include "nonlinear/spring_contact_problem.hpp"

namespace brq_analysis::nonlinear {

// Nothing when the factor's solves reach `solves_allowed` first or no point in balance is found.
// Throws the no-equilibrium refusal of `load_case`.
std::optional<ContactPoint> search_contact(ContactProblem& problem, std::span<const double> start,
                                           std::uint64_t solves_allowed, const brq_model::LoadCase& load_case);

}  // namespace brq_analysis::nonlinear
