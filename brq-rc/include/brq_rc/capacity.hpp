// ULS capacity of a reinforced-concrete section (EN 1992-1-1 6.1) under (N, My, Mz): the point of
// the interaction surface on the action's ray, found among the ultimate strain planes of the pivot
// domains. Conventions are those of section.hpp.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "brq_rc/section.hpp"
#include "brq_rc/state.hpp"

namespace brq_rc::capacity {

inline constexpr double kSteelStrainLimit = 0.045;  // eps_ud, tension

// Levels of the fibres along one neutral-axis direction, and the pivots of the ultimate planes.
// The level lambda = cy*y + cz*z grows towards the fibres the moment compresses.
struct PivotGeometry {
  std::vector<double> levels;  // one per fibre of the list
  double lambda_top = 0.0, lambda_bot = 0.0, lambda_c = 0.0, d_c = 0.0;
  double eps_c2 = 0.0, eps_cu2 = 0.0;
};

PivotGeometry pivot_geometry(std::span<const state::Fibre> fibres, std::size_t concrete_count, double cy, double cz,
                             const ParabolaRectangle& law);

// Resultants (N, My, Mz) of the ultimate plane of pivot parameter x in [0, 3]: 0 uniform tension
// eps_ud, 1 steel pivot with -eps_cu2 at the top, 2 through -eps_c2 at pivot C, 3 uniform -eps_c2.
state::Vec3 action_at(std::span<const state::Fibre> fibres, const PivotGeometry& g, double x);

// The capacity point (N_R, My_R, Mz_R) on the ray through the action. For a biaxial action the
// neutral-axis direction is turned until the capacity moment is parallel to the action's.
SectionAction ultimate_capacity(const ConcreteSection& section, std::span<const Rebar> rebars,
                                const SectionAction& action);

struct Justification {
  std::string label, unit, citation;
  double value = 0.0;   // utilization u = |action| / |capacity|
  double margin = 0.0;  // 1 - u
  bool failed = false;  // true unless margin >= 0
};

Justification justify_uls(const ConcreteSection& section, std::span<const Rebar> rebars, const SectionAction& action);

}  // namespace brq_rc::capacity
