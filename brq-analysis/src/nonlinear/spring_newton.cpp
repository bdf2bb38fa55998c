#include "nonlinear/spring_newton.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_set>

#include "brq_model/interrupt.hpp"
#include "nonlinear/spring_contact_set.hpp"
#include "nonlinear/spring_ray.hpp"

namespace brq_analysis::nonlinear {
namespace {

// The loads' work along a mechanism must pass this share of the most they could do along it (the
// sum of the loads and bounds times its largest motion) for the loads to be taken as driving it:
// closer balances are left to the springs.
constexpr double kDecisiveShare = 1e-6;
// Springs that move less than this share of a mechanism's largest spring motion stay where they are.
constexpr double kStillShare = 1e-9;
// A step lowers the energy only by more than this share of the terms its change sums (some 500
// roundings of them): below it, far along a motion that the held shares alone resist, rounding
// alone picks the sets, and steps that seem to descend come round in a cycle.
constexpr double kEnergyRounding = 1e-13;

// Whether the energy along the ray falls at t by more than its rounding.
bool lowers_energy(const SpringRay& ray, double t) {
  return ray.energy_change(t) < -kEnergyRounding * ray.energy_size(t);
}

std::string set_key(std::span<const SpringState> states) {
  return {reinterpret_cast<const char*>(states.data()), states.size()};
}

// Which way the held springs that take part in motion ds move: off their lower bound (lifts) or
// through their upper one (drives).
void read_motion(std::span<const SpringState> states, std::span<const double> ds, bool& lifts, bool& drives) {
  lifts = drives = false;
  for (std::size_t j = 0; j < ds.size(); ++j) {
    if (states[j] == SpringState::AtLower && ds[j] > 0.0) lifts = true;
    if (states[j] == SpringState::AtUpper && ds[j] < 0.0) drives = true;
  }
}

// The exact energy along u + t·d for a direction in which the set `states` has no Newton point.
struct MotionRay {
  std::span<const SpringTerm> terms;
  std::vector<double> d, s, ds;
  double fall = 0.0;  // the energy's fall per unit t at t = 0 (its rise when negative)
  double curvature = 0.0;

  SpringRay ray() const { return SpringRay{terms, s, ds, -fall, curvature, 0.0}; }
};

// Along a mechanism the structure does no work, so the fall is the loads' and bounds' work alone,
// clear of the large terms of a structure lifted far off its springs; along a stalled direction it
// is the whole residual's. `downhill` turns d the way in which the energy falls.
MotionRay motion_ray(const ContactProblem& problem, std::span<const SpringState> states, std::span<const double> u,
                     std::vector<double> d, bool mechanism, bool downhill) {
  MotionRay out;
  out.terms = problem.terms;
  const std::vector<double> b = problem.set_load(states, 0.0);
  if (mechanism) {
    out.fall = dot(b, d);
  } else {
    std::vector<double> ku(u.size());
    problem.factor.multiply(states, 0.0, u, ku);
    for (std::size_t e = 0; e < ku.size(); ++e) out.fall += (b[e] - ku[e]) * d[e];
  }
  if (downhill && out.fall < 0.0) {
    for (double& v : d) v = -v;
    out.fall = -out.fall;
  }
  out.s = term_displacements(problem.terms, u);
  out.ds = term_displacements(problem.terms, d);
  if (mechanism) {
    const double most = largest(out.ds);
    for (double& v : out.ds)
      if (std::abs(v) <= kStillShare * most) v = 0.0;
  }
  out.curvature = mechanism ? 0.0 : std::max(problem.structure_curvature(d), 0.0);
  out.d = std::move(d);
  return out;
}

// The nearest point along ±m.d at which a held spring comes back, and the way to it (d turned
// when it lies behind); nothing when no held spring moves back either way. A held spring that the
// motion moves and that already touches (released with its group while pressed) stops it at once.
std::optional<std::pair<double, std::size_t>> nearest_return(MotionRay& m, std::span<const SpringState> states) {
  for (std::size_t j = 0; j < states.size(); ++j) {
    if (m.ds[j] == 0.0) continue;
    const SpringTerm& t = m.terms[j];
    if ((states[j] == SpringState::AtLower && m.s[j] <= lower_yield(t)) ||
        (states[j] == SpringState::AtUpper && m.s[j] >= upper_yield(t)))
      return std::pair(0.0, j);
  }
  const std::optional<std::pair<double, std::size_t>> ahead = m.ray().first_return(states);
  for (double& v : m.ds) v = -v;
  const std::optional<std::pair<double, std::size_t>> behind = m.ray().first_return(states);
  if (behind && (!ahead || behind->first < ahead->first)) {
    for (double& v : m.d) v = -v;
    return behind;
  }
  for (double& v : m.ds) v = -v;
  return ahead;
}

// The set `states` has no Newton point along d. Along a mechanism that the loads do not drive (a
// balanced part), u moves either way to the nearest point where a held spring comes back, so that
// the part comes to rest on its springs: work below the decisive share is the rounding of a
// balanced part's, and taken as a fall it would carry the part as far as the first spring that
// resists it, billions of lengths out. Otherwise along the way in which the energy falls: when it
// falls without end along a mechanism, nothing can carry the loads (refused); else u moves to the
// least energy along it or, where the energy does not fall, to the first held spring that comes
// back. A spring that comes back joins the set: `states` becomes u's.
void move_along(const ContactProblem& problem, std::vector<SpringState>& states, std::vector<double>& u,
                NewtonStep step, const brq_model::LoadCase& load_case) {
  const bool mechanism = step.kind == NewtonStep::Kind::Mechanism;
  const bool balanced = mechanism && balanced_mechanism(problem, states, step.vector);
  MotionRay m = motion_ray(problem, states, u, std::move(step.vector), mechanism, true);
  std::optional<std::pair<double, std::size_t>> stop;
  double t = 0.0;
  if (balanced) {
    stop = nearest_return(m, states);
    if (!stop) refuse_no_spring_equilibrium(load_case, true, false);  // moves no spring: no motion at all
    t = stop->first;
  } else {
    const std::optional<double> least = m.ray().minimum();
    if (!least && mechanism) {
      bool lifts = false, drives = false;
      read_motion(states, m.ds, lifts, drives);
      refuse_no_spring_equilibrium(load_case, lifts, drives);
    }
    stop = m.ray().first_return(states);
    t = least ? *least : 0.0;
    if (t == 0.0) {
      if (!stop) {
        for (double& v : m.d) v = -v;
        m = motion_ray(problem, states, u, std::move(m.d), mechanism, false);
        stop = m.ray().first_return(states);
        if (!stop) refuse_no_spring_equilibrium(load_case, true, false);
      }
      t = stop->first;
    }
  }
  for (std::size_t e = 0; e < u.size(); ++e) u[e] += t * m.d[e];
  states = problem.regions_at(u);
  if (stop && t >= stop->first) states[stop->second] = SpringState::Contact;
}

// Groups of springs in contact joined through the structure whose reactions at u, the Newton point
// of the set `before`, sum below their lower bounds leave the contact together: a group that pulls
// on the structure as a whole lies in a part that rises. Moving only the springs that pull, one lobe
// of the beam's bending at a time, a lifted part dotted with such groups took a step per lobe.
void release_pulling_groups(const ContactProblem& problem, std::span<const SpringState> before,
                            std::span<const double> u, std::vector<SpringState>& states) {
  if (problem.neighbours.empty()) return;
  std::vector<bool> seen(before.size(), false);
  std::vector<std::size_t> group, pending;
  for (std::size_t first = 0; first < before.size(); ++first) {
    if (seen[first] || before[first] != SpringState::Contact) continue;
    group.clear();
    pending.assign(1, first);
    seen[first] = true;
    double net = 0.0;  // Σ (reaction − lower bound)
    while (!pending.empty()) {
      const std::size_t j = pending.back();
      pending.pop_back();
      group.push_back(j);
      const SpringTerm& t = problem.terms[j];
      net += -t.k * u[t.equation] - t.lo;
      for (std::size_t i : problem.neighbours[j]) {
        if (seen[i] || before[i] != SpringState::Contact) continue;
        seen[i] = true;
        pending.push_back(i);
      }
    }
    if (net < 0.0)
      for (std::size_t j : group) states[j] = SpringState::AtLower;
  }
}

}  // namespace

bool balanced_mechanism(const ContactProblem& problem, std::span<const SpringState> states,
                        std::span<const double> d) {
  const std::vector<double> b = problem.set_load(states, 0.0);
  double most = 0.0;
  for (double v : b) most += std::abs(v);
  return std::abs(dot(b, d)) <= kDecisiveShare * most * largest(d);
}

std::optional<ContactPoint> settle_set(const ContactProblem& problem, double law_share, const NewtonSolve& solve,
                                       std::vector<double> start, std::uint64_t solves_allowed,
                                       const brq_model::LoadCase& load_case) {
  std::vector<SpringState> states = problem.regions_at(start);
  return settle_set(problem, law_share, solve, std::move(start), std::move(states), kFullSteps, solves_allowed,
                    load_case);
}

std::optional<ContactPoint> settle_set(const ContactProblem& problem, double law_share, const NewtonSolve& solve,
                                       std::vector<double> u, std::vector<SpringState> states, int full_step_count,
                                       std::uint64_t solves_allowed, const brq_model::LoadCase& load_case) {
  int full_steps = full_step_count;
  // The fewest springs a full step's point has moved across a bound: each step that moves fewer
  // than any before renews the full steps, so a long bed, whose fronts move a few lobes a step, is
  // not left to the energy's steps for want of them while they still gain.
  std::size_t fewest_crossing = std::numeric_limits<std::size_t>::max();
  std::unordered_set<std::string> seen;       // sets solved by full steps
  std::unordered_set<std::string> jumped_to;  // sets whose Newton point a descending step took whole
  while (problem.factor.solves() < solves_allowed) {
    brq_model::check_interrupt();
    std::optional<NewtonStep> step = solve(states, u);
    if (!step) return std::nullopt;
    if (step->kind != NewtonStep::Kind::Point) {
      // Full steps would go back to the sets that left the mechanism: the steps must lower the
      // energy from here on.
      full_steps = 0;
      move_along(problem, states, u, std::move(*step), load_case);
      continue;
    }
    std::vector<double> v = std::move(step->vector);
    const std::vector<double> s = term_displacements(problem.terms, u), sv = term_displacements(problem.terms, v);
    if (problem.states_hold_at(states, v)) return ContactPoint{std::move(v), states};

    const std::string key = set_key(states);
    if (full_steps > 0 && seen.insert(key).second) {
      --full_steps;
      u = std::move(v);
      const std::vector<SpringState> before = std::move(states);
      states = problem.regions_at(u);
      const auto crossing = static_cast<std::size_t>(
          std::inner_product(before.begin(), before.end(), states.begin(), std::ptrdiff_t{0}, std::plus<>(),
                             std::not_equal_to<>()));
      if (crossing < fewest_crossing) {
        fewest_crossing = crossing;
        full_steps = full_step_count;
      }
      release_pulling_groups(problem, before, u, states);
      continue;
    }
    full_steps = 0;  // the steps must lower the energy from here on
    std::vector<double> d(u.size()), ds(s.size());
    for (std::size_t e = 0; e < d.size(); ++e) d[e] = v[e] - u[e];
    for (std::size_t j = 0; j < ds.size(); ++j) ds[j] = sv[j] - s[j];
    const SpringRay ray{problem.terms, s, ds, problem.slope(states, law_share, u, d), problem.structure_curvature(d),
                        law_share};
    if (lowers_energy(ray, 1.0) && jumped_to.insert(key).second) {
      u = std::move(v);
    } else {
      // The energy is convex: its least value along the step lies beyond t = 0 unless the step, or
      // the fall along it, is nothing but rounding. There u is the answer when it is in balance (a
      // point of the held shares' law only leads the search on, and stands as it is); else
      // rounding cannot rank u and the Newton point, which is taken whole once per set (a set
      // jumped to before gives up: the steps go round).
      const std::optional<double> t = ray.minimum();
      if (!t || *t == 0.0 || !lowers_energy(ray, *t)) {
        if (law_share > 0.0 || problem.in_balance(states, u)) return ContactPoint{std::move(u), states};
        if (!jumped_to.insert(key).second) return std::nullopt;
        u = std::move(v);
      } else {
        for (std::size_t e = 0; e < u.size(); ++e) u[e] += *t * d[e];
      }
    }
    states = problem.regions_at(u);
  }
  return std::nullopt;
}

NewtonSolve held_share_newton(const ContactProblem& problem) {
  return [&problem](std::span<const SpringState> states, std::span<const double>) -> std::optional<NewtonStep> {
    problem.factor.factorise(states, problem.share);
    NewtonStep step{NewtonStep::Kind::Point, problem.set_load(states, problem.share)};
    problem.factor.solve(step.vector);
    return step;
  };
}

}  // namespace brq_analysis::nonlinear
