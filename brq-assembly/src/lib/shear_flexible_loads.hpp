// Fixed-end loads of a shear-flexible bar.
#pragma once

#include "brq_assembly/bar_kinematics.hpp"
#include "brq_elements/matrix12.hpp"

namespace brq_assembly::detail {

// Turns the Euler–Bernoulli equivalent loads f of a bar into those of its shear-flexible element.
// Clamping a span load (or an imposed curvature, a dislocation) acts on the end rotations of the
// simply supported span, which shear does not change; only the clamping moments do, through the
// flexibility. Their symmetric part scales by 1/(1 + Φ), Φ = 12·E·I/(G·As·L²), and the end shears
// follow by statics. Constant sections with a shear area only; other bars return f unchanged.
brq_elements::Vec12 shear_flexible_loads(const BarKinematics& bar, const brq_elements::Vec12& f);

}  // namespace brq_assembly::detail
