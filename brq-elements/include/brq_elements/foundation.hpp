// Winkler elastic foundation along a bar, uniform or in zones, local frame. Moduli are per unit
// length: kfx axial, kfy along local y, kfz along local z, kmx about the bar axis.
#pragma once

#include <span>

#include "brq_elements/matrix12.hpp"
#include "brq_model/model.hpp"

namespace brq_elements {

// Consistent Winkler block of one bending plane over the whole bar (s = +1 x–y, −1 x–z). With
// ρ·A in place of kf it is the consistent mass block.
void add_foundation_block(Mat12& k, const Quad& quad, double kf, double length, double s);

Mat12 foundation_stiffness(double kfx, double kfy, double kfz, double kmx, double length);

// The same block restricted to [x0, x1] (distances from the origin end); nothing when kf = 0 or
// the interval is empty.
void add_foundation_block_zone(Mat12& k, const Quad& quad, double kf, double length, double s,
                               double x0, double x1);

// One zone; x0 and x1 are clamped to [0, L]. A negative or NaN length throws std::logic_error.
Mat12 foundation_stiffness_zone(double kfx, double kfy, double kfz, double kmx, double length,
                                double x0, double x1);

// Consecutive zones from the origin end: each covers from the furthest end reached so far to its
// own x_end; what lies beyond the last end has no soil.
Mat12 foundation_stiffness_zones(std::span<const brq_model::SoilZone> zones, double length);

}  // namespace brq_elements
