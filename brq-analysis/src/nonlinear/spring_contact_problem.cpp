#include "nonlinear/spring_contact_problem.hpp"

#include <algorithm>
#include <cmath>

namespace brq_analysis::nonlinear {

std::vector<SpringState> ContactProblem::regions_at(std::span<const double> u) const {
  std::vector<SpringState> out(terms.size());
  for (std::size_t j = 0; j < terms.size(); ++j) out[j] = region(terms[j], u[terms[j].equation]);
  return out;
}

double ContactProblem::held_share_force(std::span<const SpringState> states, std::span<const double> u) const {
  double out = 0.0;
  for (std::size_t j = 0; j < terms.size(); ++j) {
    if (states[j] == SpringState::Contact) continue;
    const double yield = states[j] == SpringState::AtLower ? lower_yield(terms[j]) : upper_yield(terms[j]);
    out = std::max(out, share * terms[j].k * std::abs(u[terms[j].equation] - yield));
  }
  return out;
}

std::vector<double> ContactProblem::set_load(std::span<const SpringState> states, double share) const {
  std::vector<double> out(load.begin(), load.end());
  for (std::size_t j = 0; j < terms.size(); ++j) {
    if (states[j] == SpringState::Contact) continue;
    out[terms[j].equation] += (1.0 - share) * (states[j] == SpringState::AtLower ? terms[j].lo : terms[j].hi);
  }
  return out;
}

double ContactProblem::curvature(std::span<const SpringState> states, double share,
                                 std::span<const double> d) const {
  std::vector<double> kd(d.size());
  factor.multiply(states, share, d, kd);
  double out = 0.0;
  for (std::size_t e = 0; e < d.size(); ++e) out += d[e] * kd[e];
  return out;
}

double ContactProblem::structure_curvature(std::span<const double> d) const {
  const std::vector<SpringState> none(terms.size(), SpringState::AtLower);
  return curvature(none, 0.0, d);
}

}  // namespace brq_analysis::nonlinear
