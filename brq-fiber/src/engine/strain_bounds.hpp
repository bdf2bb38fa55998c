// The admissible strain range of each law and the test that a plane keeps every strain-limited
// fibre within it.
#pragma once

#include <limits>
#include <vector>

#include "brq_fiber/engine/section_engine.hpp"

namespace brq_fiber::engine {

struct StrainBounds {
  double lower = -std::numeric_limits<double>::infinity();
  double upper = std::numeric_limits<double>::infinity();
  bool limited = false;
};

inline std::vector<StrainBounds> strain_bounds(Laws laws) {
  std::vector<StrainBounds> bounds;
  bounds.reserve(laws.size());
  for (const ambient::AmbientLaw& law : laws) {
    const std::optional<double> lo = ambient::eps_min(law);
    const std::optional<double> hi = ambient::eps_max(law);
    StrainBounds b;
    b.limited = lo || hi;
    if (lo) b.lower = *lo;
    if (hi) b.upper = *hi;
    bounds.push_back(b);
  }
  return bounds;
}

inline bool within_bounds(Fibers fibers, const std::vector<StrainBounds>& bounds, const StrainPlane& plane) {
  for (const Fiber& f : fibers) {
    const StrainBounds& b = bounds[f.law_index];
    if (!b.limited) continue;
    const double eps = plane.eps0 + plane.theta_z * f.y + plane.theta_y * f.z;
    if (!(eps >= b.lower && eps <= b.upper)) return false;
  }
  return true;
}

}  // namespace brq_fiber::engine
