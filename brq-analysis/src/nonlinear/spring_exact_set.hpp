// The answer on the springs themselves, from the set the held-share search settled on: the set's
// exact system (held springs without stiffness) is solved by conjugate gradients preconditioned by
// the factor of the held-share set, which differs from it by a few tiny diagonal terms, and the set
// is updated from the exact reactions until it holds. Where the exact set leaves a mechanism, the
// energy along it decides: the loads drive it away from every spring that could stop it (no
// equilibrium), or it is moved until a spring stops it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "brq_model/model.hpp"
#include "nonlinear/spring_contact_problem.hpp"

namespace brq_analysis::nonlinear {

// The displacements of the equilibrium on the springs from `start` (whose set the factor holds);
// nothing when the factor's solves reach `solves_allowed` first. Throws the no-equilibrium refusal
// of `load_case`.
std::optional<std::vector<double>> settle_exact_set(const ContactProblem& problem, ContactPoint start,
                                                    const brq_model::LoadCase& load_case,
                                                    std::uint64_t solves_allowed);

}  // namespace brq_analysis::nonlinear
