#include "nonlinear/spring_held_search.hpp"

#include <algorithm>
#include <limits>

#include "nonlinear/spring_contact_set.hpp"

namespace brq_analysis::nonlinear {
namespace {

// Shares cut tenfold or more whose forces keep over half of theirs, while those forces stay above
// kHeldForceShare of the largest force, carry the loads themselves (with an equilibrium on the
// springs they fall with the share).
constexpr double kUnfallenShare = 0.5;
constexpr double kShareBesideSprings = 1e-2;

// Whether every held share is soft beside every spring: only then do shares whose forces do not
// fall carry loads no spring could. Shares stiffer than the softest springs carry what those springs
// would, and their forces keep up as they are cut.
bool shares_below_springs(const ContactProblem& problem) {
  double softest = std::numeric_limits<double>::infinity(), stiffest_share = 0.0;
  for (const SpringTerm& t : problem.terms) {
    softest = std::min(softest, t.k);
    stiffest_share = std::max(stiffest_share, problem.share * held_stiffness(t));
  }
  return stiffest_share <= kShareBesideSprings * softest;
}

// The largest force at the point: a load, a spring's, or a held spring's share.
double largest_force(const ContactProblem::Carried& c) { return std::max(c.held, c.others); }

[[noreturn]] void refuse_held_loads(const ContactProblem& problem, const ContactPoint& at, double force,
                                    const brq_model::LoadCase& load_case) {
  bool lifts = false, drives = false;
  for (std::size_t j = 0; j < at.states.size(); ++j) {
    if (at.states[j] == SpringState::Contact) continue;
    const SpringTerm& t = problem.terms[j];
    const double s = at.u[t.equation];
    const double yield = at.states[j] == SpringState::AtLower ? lower_yield(t) : upper_yield(t);
    if (problem.share * held_stiffness(t) * std::abs(s - yield) < kHeldForceShare * force) continue;
    (at.states[j] == SpringState::AtLower ? lifts : drives) = true;
  }
  refuse_no_spring_equilibrium(load_case, lifts, drives);
}

}  // namespace

std::optional<ContactPoint> settle_held_shares(ContactProblem& problem, std::vector<double> start,
                                               std::uint64_t solves_allowed, const brq_model::LoadCase& load_case) {
  std::optional<ContactPoint> settled =
      settle_set(problem, problem.share, held_share_newton(problem), std::move(start), solves_allowed, load_case);
  while (settled) {
    const ContactProblem::Carried carried = problem.carried(settled->states, settled->u);
    const double largest = largest_force(carried);
    if (carried.held <= kHeldForceShare * largest) break;
    // Cut at least tenfold, so that forces that do not fall with it tell.
    const double cut =
        std::max(kLeastHeldShare / problem.share, std::min(0.1, 0.1 * kHeldForceShare * largest / carried.held));
    if (cut > 0.1) break;
    ContactProblem smaller = problem;
    smaller.share *= cut;
    // From the last set, the smaller share settles in a few steps; where it does not, the last set
    // stands and the exact sets go on from it.
    const std::uint64_t budget = std::min(solves_allowed, problem.factor.solves() + 2 * kFullSteps);
    std::optional<ContactPoint> next =
        settle_set(smaller, smaller.share, held_share_newton(smaller), settled->u, budget, load_case);
    if (!next) break;
    const ContactProblem::Carried now = smaller.carried(next->states, next->u);
    if (!problem.balanced && now.held > kUnfallenShare * carried.held &&
        now.held > kHeldForceShare * largest_force(now) && shares_below_springs(smaller))
      refuse_held_loads(smaller, *next, now.held, load_case);
    problem.share = smaller.share;
    settled = std::move(next);
  }
  return settled;
}

}  // namespace brq_analysis::nonlinear
