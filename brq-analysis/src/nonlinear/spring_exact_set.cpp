#include "nonlinear/spring_exact_set.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace brq_analysis::nonlinear {
namespace {

// The set's equations are solved once their residual is below this share of the forces they
// carry (loads, bounds, springs in contact), or below this share of the size of their terms (their
// rounding) ...
constexpr double kSolvedShare = 1e-14;
constexpr double kRoundingShare = 1e-15;
// ... and taken as solved, when the steps stop lowering it, below kStuckShare of the forces or
// within kAttainedShare of the size of their terms, though, where the set leaves a part free,
// never above this share of the forces: a residual that counts beside them is no equilibrium,
// however large the terms of a structure that drifts along a mechanism. A set that leaves no part
// free has nothing to drift along, and its own factor solves it to the rounding of its terms
// whatever their size: the unloaded end of an 8,000-bar bed turned up a thousand lengths by a
// force at its tip rounds to some 3e-5 of its forces.
constexpr double kUnbalancedShare = 1e-7;
// Conjugate-gradient steps per set, and steps without a lower residual that end them. The
// preconditioner is the set itself, or differs from it by the held springs' shares alone, which
// move only motions far softer than the structure: a step or two reach the rounding of a set that
// holds it.
constexpr int kGradientSteps = 12;
constexpr int kIdleSteps = 3;
// A direction whose stiffness in the exact set is below this share of its stiffness with the held
// shares is a mechanism of the set (an elastic motion a thousand times softer than the shares).
constexpr double kMechanismRatio = 1e-3;
// A held spring that its share would pull back by at least this share of its distance from its
// yield lies on a part that the set leaves free: what the structure holds, the share barely moves.
constexpr double kFloatingShare = 1e-3;

// The exact system of one set: K·x = b with the held springs' stiffness removed and their bounds
// as loads.
struct SetSystem {
  const ContactProblem& problem;
  std::span<const SpringState> states;
  bool leaves_part_free = true;  // the factor holds the set with the held springs' shares
  std::vector<double> b = problem.set_load(states, 0.0);

  std::vector<double> residual(std::span<const double> x) const {
    std::vector<double> r(x.size());
    problem.factor.multiply(states, 0.0, x, r);
    for (std::size_t e = 0; e < r.size(); ++e) r[e] = b[e] - r[e];
    return r;
  }
  // The size of the terms of the largest equation at x.
  double size_at(std::span<const double> x) const {
    std::vector<double> terms(x.size());
    problem.factor.multiply_magnitude(states, x, terms);
    for (std::size_t e = 0; e < terms.size(); ++e) terms[e] += std::abs(b[e]);
    return largest(terms);
  }
  // The largest of the forces the equations carry at x: loads, bounds and springs in contact.
  double force_size(std::span<const double> x) const {
    double out = largest(b);
    for (std::size_t j = 0; j < states.size(); ++j)
      if (states[j] == SpringState::Contact)
        out = std::max(out, problem.terms[j].k * std::abs(x[problem.terms[j].equation]));
    return out;
  }
  // A mechanism's own motion from a direction p that holds it: in the factor a mechanism is held
  // by the held springs' shares alone, so one solve with the forces of those shares on p (a step of
  // inverse iteration) keeps it and divides the rest by the ratio of the structure to the shares.
  std::vector<double> purified(std::span<const double> p) const {
    std::vector<double> out(p.size(), 0.0);
    for (std::size_t j = 0; j < states.size(); ++j) {
      if (states[j] == SpringState::Contact) continue;
      const std::size_t e = problem.terms[j].equation;
      out[e] += problem.factor.held_kept(j) * p[e];
    }
    problem.factor.solve(out);
    return out;
  }
  // pᵀ·(the held shares' stiffness)·p.
  double held_share_stiffness(std::span<const double> p) const {
    double out = 0.0;
    for (std::size_t j = 0; j < states.size(); ++j) {
      if (states[j] == SpringState::Contact) continue;
      const double v = p[problem.terms[j].equation];
      out += problem.factor.held_kept(j) * v * v;
    }
    return out;
  }
};

enum class GradientEnd { Solved, Mechanism, Stuck, OutOfSolves };

// Preconditioned conjugate gradients on the set's system from x (the factor holds the set, with
// or without its held springs' shares), on the true residual at every step, until it is solved,
// rounding, or has not fallen for a few steps; x ends at the least residual met. A direction in
// which the set is a mechanism ends it (Mechanism), and so does a residual left above kStuckShare
// of the forces (Stuck); `direction` receives the last direction.
GradientEnd conjugate_gradients(const SetSystem& system, std::vector<double>& x, std::uint64_t solves_allowed,
                                std::vector<double>& direction) {
  SpringSetFactor& factor = system.problem.factor;
  const std::vector<double> x_start = x;
  std::vector<double> r = system.residual(x), z, p, q(x.size()), best_x = x;
  double best = largest(r), rz = 0.0;
  const double forces = system.force_size(x);
  // The size of the terms at the start, summed only where a residual beside the forces asks for it.
  std::optional<double> start_size;
  const auto size = [&] {
    if (!start_size) start_size = system.size_at(x_start);
    return *start_size;
  };
  for (int step = 0, idle = 0; step < kGradientSteps && idle < kIdleSteps; ++step) {
    // The set's own factor leaves nothing but rounding after its solve; a start that is the
    // search's point, not a solve of the set, takes at least one step.
    if (best <= kSolvedShare * forces || ((step > 0 || !system.leaves_part_free) && best <= kRoundingShare * size()))
      break;
    if (factor.solves() >= solves_allowed) return GradientEnd::OutOfSolves;
    z = r;
    factor.solve(z);
    const double rz_next = dot(r, z);
    if (step == 0) {
      p = z;
    } else {
      for (std::size_t e = 0; e < p.size(); ++e) p[e] = z[e] + (rz_next / rz) * p[e];
    }
    rz = rz_next;
    factor.multiply(system.states, 0.0, p, q);
    const double pq = dot(p, q);
    if (!(pq > kMechanismRatio * (pq + system.held_share_stiffness(p)))) {
      if (factor.solves() >= solves_allowed) return GradientEnd::OutOfSolves;
      direction = system.purified(p);
      x = std::move(best_x);
      return GradientEnd::Mechanism;
    }
    for (std::size_t e = 0; e < x.size(); ++e) x[e] += (rz / pq) * p[e];
    r = system.residual(x);
    const double now = largest(r);
    if (now < best) {
      best = now;
      best_x = x;
      idle = 0;
    } else {
      ++idle;
    }
  }
  x = std::move(best_x);
  if (best <= kStuckShare * forces) return GradientEnd::Solved;
  const double attained = system.leaves_part_free ? std::min(kAttainedShare * size(), kUnbalancedShare * forces)
                                                  : kAttainedShare * size();
  if (best <= attained) return GradientEnd::Solved;
  direction = std::move(p);
  return GradientEnd::Stuck;
}

// Factorises the set: exactly when no part is left free, else with each held spring keeping
// kNearExactShare of the structure's diagonal. Returns the share kept.
double factorise_set(const ContactProblem& problem, std::span<const SpringState> states) {
  if (problem.factor.factorise_exact(states)) return 0.0;
  problem.factor.factorise_near_exact(states);
  return kNearExactShare;
}

}  // namespace

NewtonSolve exact_newton(const ContactProblem& problem, std::uint64_t solves_allowed) {
  return [&problem, solves_allowed](std::span<const SpringState> states,
                                    std::span<const double> u) -> std::optional<NewtonStep> {
    const SetSystem system{problem, states, factorise_set(problem, states) > 0.0};
    if (problem.factor.solves() >= solves_allowed) return std::nullopt;
    // The set's own factor solves it at once; the shares' factor only preconditions, from the
    // search's point, the steps toward the exact set (a part it leaves free stays where it is).
    NewtonStep step{NewtonStep::Kind::Point, system.b};
    if (system.leaves_part_free)
      step.vector.assign(u.begin(), u.end());
    else
      problem.factor.solve(step.vector);
    std::vector<double> direction;
    switch (conjugate_gradients(system, step.vector, solves_allowed, direction)) {
      case GradientEnd::OutOfSolves: return std::nullopt;
      case GradientEnd::Solved: return step;
      case GradientEnd::Mechanism: return NewtonStep{NewtonStep::Kind::Mechanism, std::move(direction)};
      case GradientEnd::Stuck: return NewtonStep{NewtonStep::Kind::Stalled, std::move(direction)};
    }
    return std::nullopt;
  };
}

std::optional<std::size_t> resting_term(const ContactProblem& problem, const ContactPoint& at,
                                        std::span<const std::size_t> rested, std::uint64_t solves_allowed) {
  if (factorise_set(problem, at.states) == 0.0 || problem.factor.solves() >= solves_allowed) return std::nullopt;
  const SetSystem system{problem, at.states};
  // Each held spring's distance from its yield, pulled back by the shares: a part the set leaves
  // free comes back as a whole, what the structure holds barely moves.
  std::vector<double> off(at.u.size(), 0.0);
  for (std::size_t j = 0; j < at.states.size(); ++j) {
    if (at.states[j] == SpringState::Contact) continue;
    const SpringTerm& t = problem.terms[j];
    off[t.equation] = at.u[t.equation] - (at.states[j] == SpringState::AtLower ? lower_yield(t) : upper_yield(t));
  }
  const std::vector<double> back = system.purified(off);
  std::optional<std::size_t> first;
  double soonest = 0.0;  // the share of the pull-back at which it reaches its yield
  for (std::size_t j = 0; j < at.states.size(); ++j) {
    const std::size_t e = problem.terms[j].equation;
    if (at.states[j] == SpringState::Contact || off[e] == 0.0) continue;
    if (std::find(rested.begin(), rested.end(), j) != rested.end()) continue;
    const double pulled = back[e] / off[e];
    if (!(pulled >= kFloatingShare)) continue;
    if (!first || 1.0 / pulled < soonest) {
      first = j;
      soonest = 1.0 / pulled;
    }
  }
  return first;
}

}  // namespace brq_analysis::nonlinear
