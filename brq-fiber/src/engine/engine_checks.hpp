// Checks and steps shared by the engine's operations, past their public validation.
#pragma once

#include <initializer_list>
#include <optional>
#include <vector>

#include "brq_fiber/engine/section_engine.hpp"
#include "strain_bounds.hpp"

namespace brq_fiber::engine {

// "{} must be finite" naming `what` unless every value is finite.
void require_finite(const char* what, std::initializer_list<double> values);

// The option checks of solve_axial, in order, each as "bad engine options: {}".
void check_axial_options(const AxialOptions& options);

// solve_axial on fibres and options already checked.
AxialSolution solve_axial_checked(Fibers fibers, Laws laws, const AxialOptions& options, double theta_y,
                                  double theta_z, double n_target);

// An axial equilibrium at finite curvatures that keeps every strain-limited fibre within its
// bounds, or none; fibres and options already checked.
std::optional<AxialSolution> solve_axial_admissible(Fibers fibers, Laws laws, const std::vector<StrainBounds>& bounds,
                                                    const AxialOptions& options, double theta_y, double theta_z,
                                                    double n_target);

struct ResidualScales {
  double n = 0.0, mz = 0.0, my = 0.0;
};

ResidualScales residual_scales(Fibers fibers, Laws laws, const Resultants& target, double eps_ref);

// Largest scaled residual component; NaN when any component is NaN, so that a NaN resultant can
// never pass a tolerance test.
double scaled_residual(const Resultants& s, const Resultants& target, const ResidualScales& scales);

}  // namespace brq_fiber::engine
