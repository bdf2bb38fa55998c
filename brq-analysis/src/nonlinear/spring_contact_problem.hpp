// One load case on yielding springs as the contact solve sees it: the free equations of the
// structure, the springs that move (terms), the load on the free equations and the factor of the
// sets. The energy Π(u) = ½uᵀK₀u − fᵀu + Σ φⱼ(uₑⱼ) (K₀ the structure without the terms) is convex
// and piecewise quadratic; its minimum is the equilibrium on the springs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "nonlinear/spring_law.hpp"
#include "nonlinear/spring_set_factor.hpp"

namespace brq_analysis::nonlinear {

// Share of their stiffness that the held springs keep while the set is searched, at first: every
// set is then positive definite (at least this share of the full elastic structure), and a part
// that floats free once its springs lift rests on them instead of drifting.
inline constexpr double kHeldShare = 1e-8;
// The least share: the held diagonal keeps some 1e-3 of its value above the rounding of the full
// one (a spring's stiffness subtracted from the structure's diagonal).
inline constexpr double kLeastHeldShare = 1e-13;
// The held shares' forces must stay below this share of the reactions for the set they settle on
// to be that of the springs themselves; larger ones (a long part lifted far off its springs) call
// for a smaller share.
inline constexpr double kHeldForceShare = 1e-7;

struct ContactProblem {
  SpringSetFactor& factor;
  std::span<const SpringTerm> terms;
  std::span<const double> load;  // f: the case's, and the fixed reactions of springs that do not move
  double scale = 1.0;            // size of the reactions
  double share = kHeldShare;     // of their stiffness that the held springs keep in the search

  // The reaction margin by which a spring must cross a bound to switch.
  double margin() const { return kSpringSwitchTol * scale; }

  // The regions of the terms at u.
  std::vector<SpringState> regions_at(std::span<const double> u) const;
  // The largest force that the held shares of `states` carry at u.
  double held_share_force(std::span<const SpringState> states, std::span<const double> u) const;
  // f plus each held term's bound times (1 − share): the right side of the set's Newton system
  // (share 0: the set of the springs themselves).
  std::vector<double> set_load(std::span<const SpringState> states, double share) const;
  // dᵀK·d for the set `states` whose held terms keep `share` of their stiffness.
  double curvature(std::span<const SpringState> states, double share, std::span<const double> d) const;
  // dᵀK₀d: the structure without its springs.
  double structure_curvature(std::span<const double> d) const;
};

// A point and the set of springs it was solved with.
struct ContactPoint {
  std::vector<double> u;
  std::vector<SpringState> states;
};

}  // namespace brq_analysis::nonlinear
