// The globalised finish of the yielding springs. The answer minimises the energy
// Π(u) = ½uᵀK₀u − fᵀu + Σ φᵢ(sᵢ) (K₀ the structure without the springs, sᵢ spring i's
// displacement, φᵢ' = −clamp(−kᵢsᵢ, loᵢ, hiᵢ)), convex and piecewise quadratic. Each step solves
// the set of the current point (the Newton step of Π), or, when that set leaves a mechanism, the
// same with the held springs keeping a small share of their stiffness, and goes along the step
// to the minimum of Π on it; so Π decreases at every step, and the set of the answer is reached.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "brq_model/model.hpp"
#include "nonlinear/initial_stress.hpp"
#include "nonlinear/spring_contact_set.hpp"

namespace brq_analysis::nonlinear {

// A solved state: full displacements, each spring's displacement s and ρ, the structure's
// out-of-balance without its springs carried by the spring components (K₀u − f = Σ ρᵢeᵢ).
struct SpringPoint {
  std::vector<double> u_full;
  std::vector<double> s;
  std::vector<double> rho;
};

// The point of a solve in which spring i had stiffness `stiffness_used[i]` and carried the extra
// load `extra[i]` on its component.
SpringPoint spring_point(const SpringSet& set, std::vector<double> u_full, std::span<const double> extra,
                         std::span<const double> stiffness_used);

// From `start`: the corrections of the answer, each solve counting as a pass (none when the
// passes run out). Throws AnalysisError when the loads have no equilibrium on the springs (a
// mechanism that they drive away from every held spring) and when no step lowers the energy
// although the set has not settled (naming the springs that keep changing).
ActiveSetFinish descend_spring_energy(const SpringSet& set, const brq_model::LoadCase& load_case,
                                      const SpringPoint& start, double scale, std::uint64_t passes_left);

}  // namespace brq_analysis::nonlinear
