// Span loads on a bar whose section varies along it.
#pragma once

#include <functional>

#include "brq_assembly/bar_kinematics.hpp"
#include "equivalent_loads.hpp"

namespace brq_assembly::detail {

bool has_varying_section(const BarKinematics& bar);

// Equivalent nodal loads of a span load on a varying section, from the same integrated
// flexibilities as the bar's stiffness: f = K·d_free plus the load's resultant at the origin,
// d_free being the extremity displacement of the bar clamped at its origin under the load
// (bending, axial and shear strains of its internal forces). A statically determinate bar then
// deflects exactly, and a clamped one takes the forces of its flexibilities.
// A local density q(ξ), at most quadratic, on [lo, hi] (relative abscissae within [0, 1]).
Vec12 varying_density_load(const BarKinematics& bar, double lo, double hi, const std::function<Load3(double)>& q);
// A local point force at ξ = at (clamped to [0, 1]).
Vec12 varying_point_load(const BarKinematics& bar, const Load3& p, double at);

}  // namespace brq_assembly::detail
