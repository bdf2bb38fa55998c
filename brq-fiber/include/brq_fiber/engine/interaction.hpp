// Section traces built on axial equilibrium: the ultimate N-My-Mz interaction points at a fixed
// axial force, and the moment-curvature response for given curvature pairs.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "brq_fiber/engine/section_engine.hpp"

namespace brq_fiber::engine {

// Curvature direction alpha: theta_y = kappa*sin(alpha), theta_z = kappa*cos(alpha); alpha = 0
// bends about z (strain varies with y).
struct InteractionPoint {
  double alpha = 0.0;
  double kappa = 0.0;     // largest curvature keeping every strain-limited fibre in range
  AxialSolution solution;  // the axial equilibrium at kappa
};

std::vector<InteractionPoint> interaction_curve(Fibers fibers, Laws laws, std::span<const double> alphas,
                                                const AxialOptions& options, double n_target);

// One axial equilibrium per (theta_y, theta_z) pair, in order; the first failure ends the call.
std::vector<AxialSolution> m_kappa(Fibers fibers, Laws laws, std::span<const std::pair<double, double>> curvatures,
                                   const AxialOptions& options, double n_target);

}  // namespace brq_fiber::engine
