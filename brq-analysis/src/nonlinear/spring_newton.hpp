// The search for the set of springs in contact: Newton steps on the energy of the structure on its
// springs (convex, piecewise quadratic). Each step solves the set of the current point: its Newton
// point moves every spring that is wrong at once. Those full steps are taken until a set comes
// back or kFullSteps have not reached a point that moves fewer springs across a bound than any
// before; from there on a step is taken whole only when it lowers the
// energy and its set has not been jumped to before, otherwise cut to the least energy along it, so
// that the energy falls at every step and no set comes back. A set that leaves a mechanism moves
// along it until a spring stops it, or refuses the loads when they drive it without end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "brq_model/model.hpp"
#include "nonlinear/spring_contact_problem.hpp"

namespace brq_analysis::nonlinear {

// Full steps taken before the steps must lower the energy: most beds settle within a few, and on
// a bed where the sets wander, steps that lower the energy settle sooner than more of them.
inline constexpr int kFullSteps = 20;

// What the solve of a set gives: its Newton point, or a direction along which it has none (a
// mechanism of the set) or along which its solve stalls.
struct NewtonStep {
  enum class Kind { Point, Mechanism, Stalled };
  Kind kind = Kind::Point;
  std::vector<double> vector;  // the point, or the direction
};

// Solves the set `states` (the regions of u) from u; nothing when the solves allowed run out.
using NewtonSolve =
    std::function<std::optional<NewtonStep>(std::span<const SpringState> states, std::span<const double> u)>;

// From `start`, on the law whose held springs keep `law_share` of their stiffness: the point whose
// set holds at its own Newton point, with that set; nothing when the factor's solves reach
// `solves_allowed` first, or when rounding hides the fall of every step left and the point is not
// in balance. Throws the no-equilibrium refusal of `load_case`.
std::optional<ContactPoint> settle_set(const ContactProblem& problem, double law_share, const NewtonSolve& solve,
                                       std::vector<double> start, std::uint64_t solves_allowed,
                                       const brq_model::LoadCase& load_case);
// The same from `start` solved with the set `start_states` (not necessarily the regions of start),
// with `full_steps` full steps without gain at most before the steps must lower the energy.
std::optional<ContactPoint> settle_set(const ContactProblem& problem, double law_share, const NewtonSolve& solve,
                                       std::vector<double> start, std::vector<SpringState> start_states,
                                       int full_steps, std::uint64_t solves_allowed,
                                       const brq_model::LoadCase& load_case);

// Whether the loads and bounds of the set `states` do no work that counts along mechanism d (a
// balanced part): their work is below the decisive share of the most they could do along it.
bool balanced_mechanism(const ContactProblem& problem, std::span<const SpringState> states,
                        std::span<const double> d);

// The Newton solve of the law with the problem's held share: the set factorised and solved.
NewtonSolve held_share_newton(const ContactProblem& problem);

}  // namespace brq_analysis::nonlinear
