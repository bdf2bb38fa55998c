/*
 * Implements the measures the contact search takes on a set of spring states: each term's region,
 * whether states hold, carried forces, the set's right side, energy slope and curvature, and
 * balance tests. Products with the stiffness go through factor.multiply or multiply_magnitude,
 * with share 0 for the exact set. set_load gives the matching right side, so each residual is b −
 * K·u for the same states and share. Each term addresses one free equation of u.
 */
#include "nonlinear/spring_contact_problem.hpp"

#include <algorithm>
#include <cmath>

namespace brq_analysis::nonlinear {

// Reads y for every index of x, so y must be at least as long as x; empty input gives 0.
double dot(std::span<const double> x, std::span<const double> y) {
  double out = 0.0;
  for (std::size_t e = 0; e < x.size(); ++e) out += x[e] * y[e];
  return out;
}

double largest(std::span<const double> x) {
  double out = 0.0;
  // std::max keeps out when v is NaN, so NaN entries are passed over; empty input gives 0.
  for (double v : x) out = std::max(out, std::abs(v));
  return out;
}

std::vector<SpringState> ContactProblem::regions_at(std::span<const double> u) const {
  std::vector<SpringState> out(terms.size());
  for (std::size_t j = 0; j < terms.size(); ++j) out[j] = region(terms[j], u[terms[j].equation]);
  return out;
}

// A first pass with the uniform margin collects, in changing, the springs that would switch. Only
// those get the magnitudes of their equation's terms, which widen their margin to kSwitchRounding
// times that size; for example, a size of 1e8 allows 1e-5.
bool ContactProblem::states_hold_at(std::span<const SpringState> states, std::span<const double> u) const {
  const std::vector<double> s = term_displacements(terms, u);
  std::vector<std::size_t> changing;
  // A wider margin only keeps more states: the springs that hold with margin() hold.
  if (states_hold(terms, states, s, std::vector<double>(terms.size(), margin()), &changing)) return true;
  std::vector<std::size_t> equations(changing.size());
  for (std::size_t i = 0; i < changing.size(); ++i) equations[i] = terms[changing[i]].equation;
  std::vector<double> size(changing.size());
  factor.multiply_magnitude_at(states, u, equations, size);
  for (std::size_t i = 0; i < changing.size(); ++i) {
    const SpringTerm& t = terms[changing[i]];
    const double wide = std::max(margin(), kSwitchRounding * size[i]);
    // The reaction tested is −k·s, the spring force at its displacement.
    if (next_spring_state(states[changing[i]], -t.k * s[changing[i]], t.lo, t.hi, wide) != states[changing[i]])
      return false;
  }
  return true;
}

// others starts at the largest load, then takes each contact spring's k·|s| and each held spring's
// bound. held uses the member share, since this method takes no share argument.
ContactProblem::Carried ContactProblem::carried(std::span<const SpringState> states, std::span<const double> u) const {
  Carried out;
  out.others = largest(load);
  for (std::size_t j = 0; j < terms.size(); ++j) {
    const double s = u[terms[j].equation];
    if (states[j] == SpringState::Contact) {
      out.others = std::max(out.others, terms[j].k * std::abs(s));
      continue;
    }
    const bool lower = states[j] == SpringState::AtLower;
    out.others = std::max(out.others, std::abs(lower ? terms[j].lo : terms[j].hi));
    out.held = std::max(out.held, share * held_stiffness(terms[j]) * std::abs(s - (lower ? lower_yield(terms[j]) : upper_yield(terms[j]))));
  }
  return out;
}

std::vector<double> ContactProblem::set_load(std::span<const SpringState> states, double share) const {
  std::vector<double> out(load.begin(), load.end());
  for (std::size_t j = 0; j < terms.size(); ++j) {
    if (states[j] == SpringState::Contact) continue;
    // The held law bound − share·κ·(s − yield), with yield = −bound/k, moves share·κ·yield to the load.
    const double kept = 1.0 - share * held_stiffness(terms[j]) / terms[j].k;
    out[terms[j].equation] += kept * (states[j] == SpringState::AtLower ? terms[j].lo : terms[j].hi);
  }
  return out;
}

double ContactProblem::slope(std::span<const SpringState> states, double share, std::span<const double> u,
                             std::span<const double> d) const {
  std::vector<double> r = set_load(states, share), ku(u.size());
  factor.multiply(states, share, u, ku);
  double out = 0.0;
  // −(b − K·u)·d is the energy's gradient taken along d.
  for (std::size_t e = 0; e < r.size(); ++e) out -= (r[e] - ku[e]) * d[e];
  return out;
}

double ContactProblem::row_weight(std::size_t e) const { return weight.empty() ? 1.0 : weight[e]; }

double ContactProblem::forces_at(std::span<const SpringState> states, std::span<const double> u,
                                 std::span<const double> b) const {
  double out = 0.0;
  // Returns 0 when b and every contact displacement are zero.
  for (std::size_t e = 0; e < b.size(); ++e) out = std::max(out, row_weight(e) * std::abs(b[e]));
  for (std::size_t j = 0; j < terms.size(); ++j) {
    const std::size_t e = terms[j].equation;
    if (states[j] == SpringState::Contact) out = std::max(out, row_weight(e) * terms[j].k * std::abs(u[e]));
  }
  return out;
}

double ContactProblem::imbalance(std::span<const SpringState> states, std::span<const double> u) const {
  const std::vector<double> b = set_load(states, 0.0);
  std::vector<double> ku(u.size());
  factor.multiply(states, 0.0, u, ku);
  double residual = 0.0;
  for (std::size_t e = 0; e < u.size(); ++e) {
    const double r = row_weight(e) * std::abs(b[e] - ku[e]);
    // The negated comparison also takes a NaN r, which then stays NaN in the ratio.
    if (!(r <= residual)) residual = r;  // a NaN residual is kept
  }
  return residual / forces_at(states, u, b);
}

bool ContactProblem::in_balance(std::span<const SpringState> states, std::span<const double> u) const {
  const std::vector<double> b = set_load(states, 0.0);
  std::vector<double> ku(u.size()), size(u.size());
  factor.multiply(states, 0.0, u, ku);
  factor.multiply_magnitude(states, u, size);
  const double forces = forces_at(states, u, b);
  for (std::size_t e = 0; e < u.size(); ++e) {
    const double w = row_weight(e);
    // The tolerance is the larger of a share of the largest force and a share of the row's own
    // magnitudes. For example, forces of 1e6 allow 1e-4.
    const double within = std::max(kStuckShare * forces, kAttainedShare * w * (size[e] + std::abs(b[e])));
    // Written negated, so a NaN residual fails the test.
    if (!(w * std::abs(b[e] - ku[e]) <= within)) return false;
  }
  return true;
}

double ContactProblem::curvature(std::span<const SpringState> states, double share,
                                 std::span<const double> d) const {
  std::vector<double> kd(d.size());
  factor.multiply(states, share, d, kd);
  return dot(d, kd);
}

double ContactProblem::structure_curvature(std::span<const double> d) const {
  // Every term is taken as held with share 0, so by the held-term convention no spring adds
  // stiffness.
  const std::vector<SpringState> none(terms.size(), SpringState::AtLower);
  return curvature(none, 0.0, d);
}

}  // namespace brq_analysis::nonlinear
