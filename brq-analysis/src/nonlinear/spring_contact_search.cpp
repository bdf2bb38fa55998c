#include "nonlinear/spring_contact_search.hpp"

#include <utility>
#include <vector>

#include "nonlinear/spring_dense_descent.hpp"
#include "nonlinear/spring_exact_set.hpp"
#include "nonlinear/spring_held_search.hpp"
#include "nonlinear/spring_newton.hpp"

namespace brq_analysis::nonlinear {
namespace {

// Full steps of the exact sets before their steps must lower the energy. Each moves the lifted
// fronts of a long bed by a few lobes of its bending, the pulling groups released at once: an
// 8,000-bar bed whose unloaded end is turned up settles in some 40, where the energy-lowering
// steps zigzag between two sets near a front for hundreds.
constexpr int kExactFullSteps = 2 * kFullSteps;

// The exact sets' Newton solve that gives up (nothing) where a set leaves a part free that the
// loads drive, or its solve stalls: far along such motions the exact steps wander, and only the
// held shares tell whether any set can carry the loads.
NewtonSolve exact_until_driven(const ContactProblem& problem, NewtonSolve exact) {
  return [&problem, exact = std::move(exact)](std::span<const SpringState> states,
                                              std::span<const double> u) -> std::optional<NewtonStep> {
    std::optional<NewtonStep> step = exact(states, u);
    if (!step || step->kind == NewtonStep::Kind::Point) return step;
    if (step->kind == NewtonStep::Kind::Mechanism && balanced_mechanism(problem, states, step->vector)) return step;
    return std::nullopt;
  };
}

// An answer's residual must stay below this share of its forces. A set whose factor takes a long
// part past a hinge as held, its mechanism pivot lifted above rounding by the rounding of the many
// bars it combines, solves to a point turned up some 1e10 lengths about the hinge where the
// residual is a few per cent of the loads: no equilibrium, though every spring keeps its state
// within the rounding of terms that size (7e-2 and 0.3 of the forces out of balance at 400 and
// 200 bars). The 16,000-bar bed whose end ten times its force turns up keeps 1.3e-4.
constexpr double kCarriedShare = 1e-2;

bool carries_loads(const ContactProblem& problem, const std::optional<ContactPoint>& point) {
  return point && problem.imbalance(point->states, point->u) <= kCarriedShare;
}

// Brings the parts that the settled set leaves free to rest, one spring at a time: each such
// spring joins the contact at its yield (at no force) and the set is settled again from there.
std::optional<ContactPoint> rest_free_parts(const ContactProblem& problem, std::optional<ContactPoint> settled,
                                            std::uint64_t solves_allowed, const brq_model::LoadCase& load_case) {
  std::vector<std::size_t> rested;  // each spring rests once: a part the next set lifts again stays lifted
  while (settled) {
    const std::optional<std::size_t> j = resting_term(problem, *settled, rested, solves_allowed);
    if (!j) break;
    rested.push_back(*j);
    settled->states[*j] = SpringState::Contact;
    settled = settle_set(problem, 0.0, exact_newton(problem, solves_allowed), std::move(settled->u),
                         std::move(settled->states), kExactFullSteps, solves_allowed, load_case);
  }
  return settled;
}

// The exact sets from `from`, the held shares' search where they leave a driven part free or stall,
// and the parts the answer's set leaves free brought to rest.
std::optional<ContactPoint> search_sets(ContactProblem& problem, const std::vector<double>& from,
                                        std::uint64_t solves_allowed, const brq_model::LoadCase& load_case) {
  std::optional<ContactPoint> settled =
      settle_set(problem, 0.0, exact_until_driven(problem, exact_newton(problem, solves_allowed)), from,
                 problem.regions_at(from), kExactFullSteps, solves_allowed, load_case);
  if (!carries_loads(problem, settled)) {
    settled.reset();
    std::optional<ContactPoint> held = settle_held_shares(problem, from, solves_allowed, load_case);
    if (held) {
      std::vector<SpringState> states = problem.regions_at(held->u);
      settled = settle_set(problem, 0.0, exact_newton(problem, solves_allowed), std::move(held->u), std::move(states),
                           kExactFullSteps, solves_allowed, load_case);
    }
  }
  return rest_free_parts(problem, std::move(settled), solves_allowed, load_case);
}

}  // namespace

std::optional<ContactPoint> search_contact(ContactProblem& problem, std::span<const double> start,
                                           std::uint64_t solves_allowed, const brq_model::LoadCase& load_case) {
  const std::vector<double> from(start.begin(), start.end());
  // On a small structure the sets' search keeps half the solves left to it, and the dense steps
  // the rest where it gives up.
  const bool small = problem.factor.order() <= kDenseDescentOrder;
  const std::uint64_t search_allowed =
      small ? problem.factor.solves() + (solves_allowed - problem.factor.solves()) / 2 : solves_allowed;
  std::optional<ContactPoint> settled = search_sets(problem, from, search_allowed, load_case);
  if (small && !carries_loads(problem, settled)) {
    // A part the dense answer leaves free is brought to rest where the sets' solves can; where
    // they cannot, it stays where the steps left it, in balance all the same.
    settled = descend_dense(problem, from, solves_allowed);
    if (std::optional<ContactPoint> rested = rest_free_parts(problem, settled, solves_allowed, load_case);
        carries_loads(problem, rested))
      settled = std::move(rested);
  }
  if (!carries_loads(problem, settled)) return std::nullopt;
  return settled;
}

}  // namespace brq_analysis::nonlinear
