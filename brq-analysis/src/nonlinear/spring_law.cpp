/*
 * Models one yielding spring: it switches states with a hysteresis margin, places the yields where
 * the elastic reaction −k·s meets lo or hi, and gives a reaction and energy that agree past the
 * yields. states_hold applies the switching rule to every term to tell whether a set of states has
 * settled.
 */
#include "nonlinear/spring_law.hpp"

#include <cmath>
#include <limits>

namespace brq_analysis::nonlinear {

// From Contact a spring leaves only once r passes a bound by `margin`, and from a bound it returns
// only once r is back inside by `margin`. A reaction within `margin` of a bound keeps whatever
// state it had.
SpringState next_spring_state(SpringState now, double r, double lo, double hi, double margin) {
  switch (now) {
    case SpringState::Contact:
      if (r < lo - margin) return SpringState::AtLower;
      if (r > hi + margin) return SpringState::AtUpper;
      return SpringState::Contact;
    case SpringState::AtLower:
      if (r > hi + margin) return SpringState::AtUpper;
      return r > lo + margin ? SpringState::Contact : SpringState::AtLower;
    case SpringState::AtUpper:
      if (r < lo - margin) return SpringState::AtLower;
      return r < hi - margin ? SpringState::Contact : SpringState::AtUpper;
  }
  return now;
}

double held_stiffness(const SpringTerm& t) { return t.held > 0.0 ? t.held : t.k; }

double lower_yield(const SpringTerm& t) {
  // The reaction −k·s equals lo at s = −lo/k. For example, k = 2 and lo = −4 give a yield of 2, so
  // region puts s = 3 in AtLower.
  return std::isfinite(t.lo) ? -t.lo / t.k : std::numeric_limits<double>::infinity();
}

double upper_yield(const SpringTerm& t) {
  return std::isfinite(t.hi) ? -t.hi / t.k : -std::numeric_limits<double>::infinity();
}

SpringState region(const SpringTerm& t, double s) {
  if (s > lower_yield(t)) return SpringState::AtLower;
  if (s < upper_yield(t)) return SpringState::AtUpper;
  return SpringState::Contact;
}

double law_reaction(const SpringTerm& t, double s, double share) {
  switch (region(t, s)) {
    case SpringState::AtLower: return t.lo - share * held_stiffness(t) * (s - lower_yield(t));
    case SpringState::AtUpper: return t.hi - share * held_stiffness(t) * (s - upper_yield(t));
    case SpringState::Contact: break;
  }
  return -t.k * s;
}

double law_energy(const SpringTerm& t, double s, double share) {
  const auto beyond = [&](double yield, double bound) {
    const double past = s - yield;
    // At the yield this equals ½k·yield², so the energy is continuous there. Its slope, −bound +
    // share·κ·past, is minus law_reaction.
    return 0.5 * t.k * yield * yield - bound * past + 0.5 * share * held_stiffness(t) * past * past;
  };
  switch (region(t, s)) {
    case SpringState::AtLower: return beyond(lower_yield(t), t.lo);
    case SpringState::AtUpper: return beyond(upper_yield(t), t.hi);
    case SpringState::Contact: break;
  }
  return 0.5 * t.k * s * s;
}

std::vector<double> term_displacements(std::span<const SpringTerm> terms, std::span<const double> u) {
  std::vector<double> s(terms.size());
  for (std::size_t j = 0; j < terms.size(); ++j) s[j] = u[terms[j].equation];
  return s;
}

bool states_hold(std::span<const SpringTerm> terms, std::span<const SpringState> states, std::span<const double> s,
                 std::span<const double> margins, std::vector<std::size_t>* changing) {
  bool hold = true;
  for (std::size_t j = 0; j < terms.size(); ++j) {
    const SpringTerm& t = terms[j];
    // This tests the elastic reaction −k·s, not law_reaction, so the share plays no part in
    // whether a state holds.
    if (next_spring_state(states[j], -t.k * s[j], t.lo, t.hi, margins[j]) == states[j]) continue;
    hold = false;
    // With no list to fill, the first change already settles the answer.
    if (changing == nullptr) break;
    changing->push_back(j);
  }
  return hold;
}

}  // namespace brq_analysis::nonlinear
