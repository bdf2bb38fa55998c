// The energy of the structure on its springs along a ray u + t·d: the structure's own part is
// quadratic in t, each spring's part piecewise quadratic with kinks where the spring reaches a
// yield. The slope is nondecreasing and linear between kinks, so the minimum along the ray is
// found exactly from the bracketing pair of kinks. Every term is taken relative to t = 0, so that
// the large forces of a structure lifted far off its springs do not cancel in the sums.
#pragma once

#include <optional>
#include <span>
#include <utility>

#include "nonlinear/spring_law.hpp"

namespace brq_analysis::nonlinear {

struct SpringRay {
  std::span<const SpringTerm> terms;
  std::span<const double> s;   // the terms' displacements at t = 0
  std::span<const double> ds;  // their change per unit t
  double slope0 = 0.0;         // the energy's slope at t = 0
  double curvature = 0.0;      // dᵀK₀d: the structure without its springs
  double share = 0.0;          // the law's residual share past the yields

  double slope(double t) const;
  // Π(t) − Π(0).
  double energy_change(double t) const;
  // The size of the terms that energy_change(t) sums: its rounding is some units of this times
  // machine precision.
  double energy_size(double t) const;
  // The t ≥ 0 at which the energy is least; nothing when it falls without end along the ray.
  std::optional<double> minimum() const;
  // The least t > 0 at which a held term (by `states`) comes back to its yield, and that term;
  // nothing when none does.
  std::optional<std::pair<double, std::size_t>> first_return(std::span<const SpringState> states) const;
};

}  // namespace brq_analysis::nonlinear
