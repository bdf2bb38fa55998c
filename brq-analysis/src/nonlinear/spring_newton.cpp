#include "nonlinear/spring_newton.hpp"

#include <string>
#include <unordered_set>

#include "brq_model/interrupt.hpp"
#include "nonlinear/spring_ray.hpp"

namespace brq_analysis::nonlinear {
namespace {

std::string set_key(std::span<const SpringState> states) {
  return {reinterpret_cast<const char*>(states.data()), states.size()};
}

}  // namespace

std::optional<ContactPoint> settle_held_share_set(const ContactProblem& problem, std::vector<double> u,
                                                  std::uint64_t solves_allowed) {
  std::unordered_set<std::string> seen;       // sets solved by full steps
  std::unordered_set<std::string> jumped_to;  // sets whose Newton point a descending step took whole
  int full_steps = 0;
  while (problem.factor.solves() < solves_allowed) {
    brq_model::check_interrupt();
    const std::vector<SpringState> states = problem.regions_at(u);
    problem.factor.factorise(states, problem.share);
    std::vector<double> v = problem.set_load(states, problem.share);
    problem.factor.solve(v);
    const std::vector<double> s = term_displacements(problem.terms, u), sv = term_displacements(problem.terms, v);
    if (states_hold(problem.terms, states, sv, problem.margin())) return ContactPoint{std::move(v), states};

    const std::string key = set_key(states);
    if (full_steps >= 0 && full_steps < kFullSteps && seen.insert(key).second) {
      ++full_steps;
      u = std::move(v);
      continue;
    }
    full_steps = -1;  // the steps must lower the energy from here on
    std::vector<double> d(u.size()), ds(s.size());
    for (std::size_t e = 0; e < d.size(); ++e) d[e] = v[e] - u[e];
    for (std::size_t j = 0; j < ds.size(); ++j) ds[j] = sv[j] - s[j];
    // d is the Newton step of the set at u: the energy's slope along it is −dᵀK·d.
    const double curvature = problem.curvature(states, problem.share, d);
    const SpringRay ray{problem.terms, s, ds, -curvature, problem.structure_curvature(d), problem.share};
    if (ray.energy_change(1.0) < 0.0 && jumped_to.insert(key).second) {
      u = std::move(v);
      continue;
    }
    // The energy is strictly convex: its least value along the step exists, beyond t = 0 unless
    // the step is nothing but rounding, where u is the answer.
    const std::optional<double> t = ray.minimum();
    if (!t || *t == 0.0) return ContactPoint{std::move(u), states};
    for (std::size_t e = 0; e < u.size(); ++e) u[e] += *t * d[e];
  }
  return std::nullopt;
}

}  // namespace brq_analysis::nonlinear
