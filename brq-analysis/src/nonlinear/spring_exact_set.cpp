#include "nonlinear/spring_exact_set.hpp"

#include <algorithm>
#include <cmath>

#include "brq_model/interrupt.hpp"
#include "nonlinear/spring_contact_set.hpp"
#include "nonlinear/spring_ray.hpp"

namespace brq_analysis::nonlinear {
namespace {

// A residual below this share of the size of the equations' terms is their rounding.
constexpr double kRoundingShare = 1e-15;
// Conjugate-gradient steps per set, and steps without a lower residual that end them. The
// preconditioner differs from the system by the held springs' shares alone, which move only the
// set's softest motions: a step or two reach the rounding of a set that holds the structure.
constexpr int kGradientSteps = 12;
constexpr int kIdleSteps = 3;
// A set whose residual stops falling above this share of its equations' size is stuck.
constexpr double kStuckShare = 1e-10;
// A direction whose stiffness in the exact set is below this share of its stiffness with the held
// shares is a mechanism of the set (an elastic motion a thousand times softer than the shares).
constexpr double kMechanismRatio = 1e-3;
// The loads' work along a mechanism must pass this share of the work of its terms for the loads to
// be taken as driving it: closer balances are left to the springs.
constexpr double kDecisiveShare = 1e-6;
// Springs that move less than this share of a mechanism's largest spring motion stay where they are.
constexpr double kStillShare = 1e-9;

double dot(std::span<const double> x, std::span<const double> y) {
  double out = 0.0;
  for (std::size_t e = 0; e < x.size(); ++e) out += x[e] * y[e];
  return out;
}

double largest(std::span<const double> x) {
  double out = 0.0;
  for (double v : x) out = std::max(out, std::abs(v));
  return out;
}

// The exact system of one set: K·x = b with the held springs' stiffness removed and their bounds
// as loads.
struct SetSystem {
  const ContactProblem& problem;
  std::span<const SpringState> states;
  std::vector<double> b = problem.set_load(states, 0.0);

  std::vector<double> residual(std::span<const double> x) const {
    std::vector<double> r(x.size());
    problem.factor.multiply(states, 0.0, x, r);
    for (std::size_t e = 0; e < r.size(); ++e) r[e] = b[e] - r[e];
    return r;
  }
  // The size of the terms of the equations at x.
  double size_at(std::span<const double> x) const {
    std::vector<double> terms(x.size());
    problem.factor.multiply_magnitude(states, x, terms);
    double out = 0.0;
    for (std::size_t e = 0; e < terms.size(); ++e) out = std::max(out, terms[e] + std::abs(b[e]));
    return out;
  }
  // A mechanism's own motion from a direction p that holds it: in the held-share set a mechanism
  // is held by the shares alone, so one solve with the forces of those shares on p (a step of
  // inverse iteration) leaves it and removes the rest some 1/share-fold.
  std::vector<double> purified(std::span<const double> p) const {
    std::vector<double> out(p.size(), 0.0);
    for (std::size_t j = 0; j < states.size(); ++j) {
      if (states[j] == SpringState::Contact) continue;
      const std::size_t e = problem.terms[j].equation;
      out[e] += problem.share * problem.terms[j].k * p[e];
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
      out += problem.share * problem.terms[j].k * v * v;
    }
    return out;
  }
};

enum class GradientEnd { Solved, Mechanism, Stuck, OutOfSolves };

// Preconditioned conjugate gradients on the set's system from x (the factor holds the held-share
// set), on the true residual at every step, until it is rounding or has not fallen for a few steps;
// x ends at the least residual met. A direction in which the set is a mechanism ends it
// (Mechanism), and so does a residual left above kStuckShare of the equations' size (Stuck);
// `direction` receives the last direction.
GradientEnd conjugate_gradients(const SetSystem& system, std::vector<double>& x, std::uint64_t solves_allowed,
                                std::vector<double>& direction) {
  SpringSetFactor& factor = system.problem.factor;
  std::vector<double> r = system.residual(x), z, p, q(x.size()), best_x = x;
  double best = largest(r), rz = 0.0;
  const double size = system.size_at(x);
  for (int step = 0, idle = 0; step < kGradientSteps && idle < kIdleSteps && best > kRoundingShare * size; ++step) {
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
  if (best <= kStuckShare * size) return GradientEnd::Solved;
  direction = std::move(p);
  return GradientEnd::Stuck;
}

// Which way the held springs that take part in motion ds move: off their lower bound (lifts) or
// through their upper one (drives).
void read_motion(std::span<const SpringState> states, std::span<const double> ds, bool& lifts, bool& drives) {
  const double most = largest(ds);
  lifts = drives = false;
  for (std::size_t j = 0; j < ds.size(); ++j) {
    if (std::abs(ds[j]) <= kStillShare * most) continue;
    if (states[j] == SpringState::AtLower && ds[j] > 0.0) lifts = true;
    if (states[j] == SpringState::AtUpper && ds[j] < 0.0) drives = true;
  }
}

// The energy along x + t·d, d turned the way in which the loads lower it when `downhill`; for a
// mechanism of the set its curvature is that of the springs alone.
struct MechanismRay {
  std::vector<double> d, s, ds;
  double work = 0.0;  // the fall of the energy per unit t at t = 0 (its rise when negative)
  SpringRay ray;
};

MechanismRay mechanism_ray(const SetSystem& system, std::span<const double> x, std::vector<double> d,
                           bool mechanism, bool downhill) {
  const ContactProblem& problem = system.problem;
  MechanismRay out;
  out.work = dot(system.residual(x), d);
  if (downhill && out.work < 0.0) {
    for (double& v : d) v = -v;
    out.work = -out.work;
  }
  out.s = term_displacements(problem.terms, x);
  out.ds = term_displacements(problem.terms, d);
  if (mechanism) {
    // The springs that do not take part in the mechanism stay where they are.
    const double most = largest(out.ds);
    for (double& v : out.ds)
      if (std::abs(v) <= kStillShare * most) v = 0.0;
  }
  const double curvature = mechanism ? 0.0 : std::max(problem.structure_curvature(d), 0.0);
  out.d = std::move(d);
  out.ray = SpringRay{problem.terms, out.s, out.ds, -out.work, curvature, 0.0};
  return out;
}

// The set leaves a mechanism along d (or is stuck along it). Along the way in which the loads
// lower the energy: when it falls without end and the loads' work is decisive, nothing can carry
// them (refused); otherwise x moves to the least energy along it, at least to the first held spring
// that comes back (so that a balanced part comes to rest on its springs), which joins the set.
void follow_mechanism(const SetSystem& system, std::vector<double>& x, std::vector<double> d, bool mechanism,
                      std::vector<SpringState>& states, const brq_model::LoadCase& load_case) {
  MechanismRay m = mechanism_ray(system, x, std::move(d), mechanism, true);
  std::optional<double> least = m.ray.minimum();
  std::optional<std::pair<double, std::size_t>> stop = m.ray.first_return(states);
  if (!least) {
    double involved = 0.0;
    for (std::size_t e = 0; e < m.d.size(); ++e) involved += std::abs(system.b[e] * m.d[e]);
    if (m.work > kDecisiveShare * involved) {
      bool lifts = false, drives = false;
      read_motion(states, m.ds, lifts, drives);
      refuse_no_spring_equilibrium(load_case, lifts, drives);
    }
  }
  if (!stop) {
    // The loads balance along it: the part rests where a spring on the other side stops it.
    for (double& v : m.d) v = -v;
    m = mechanism_ray(system, x, std::move(m.d), mechanism, false);
    least = m.ray.minimum();
    stop = m.ray.first_return(states);
    if (!stop) refuse_no_spring_equilibrium(load_case, true, false);
  }
  const double t = least && *least > stop->first ? *least : stop->first;
  for (std::size_t e = 0; e < x.size(); ++e) x[e] += t * m.d[e];
  states = system.problem.regions_at(x);
  states[stop->second] = SpringState::Contact;
}

}  // namespace

std::optional<std::vector<double>> settle_exact_set(const ContactProblem& problem, ContactPoint start,
                                                    const brq_model::LoadCase& load_case,
                                                    std::uint64_t solves_allowed) {
  std::vector<double> x = std::move(start.u);
  std::vector<SpringState> states = std::move(start.states);
  while (problem.factor.solves() < solves_allowed) {
    const SetSystem system{problem, states};
    std::vector<double> mechanism;
    const GradientEnd end = conjugate_gradients(system, x, solves_allowed, mechanism);
    switch (end) {
      case GradientEnd::OutOfSolves: return std::nullopt;
      case GradientEnd::Mechanism:
      case GradientEnd::Stuck:
        follow_mechanism(system, x, std::move(mechanism), end == GradientEnd::Mechanism, states, load_case);
        break;
      case GradientEnd::Solved: {
        const std::vector<double> s = term_displacements(problem.terms, x);
        std::vector<std::size_t> changing;
        if (states_hold(problem.terms, states, s, problem.margin(), &changing)) return x;
        for (std::size_t j : changing) {
          const SpringTerm& t = problem.terms[j];
          states[j] = next_spring_state(states[j], -t.k * s[j], t.lo, t.hi, problem.margin());
        }
        break;
      }
    }
    brq_model::check_interrupt();
    problem.factor.factorise(states, problem.share);
  }
  return std::nullopt;
}

}  // namespace brq_analysis::nonlinear
