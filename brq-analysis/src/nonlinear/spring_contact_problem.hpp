// One load case on yielding springs as the contact solve sees it: the free equations of the
// structure, the springs that move (terms), the load on the free equations and the factor of the
// sets. The energy Π(u) = ½uᵀK₀u − fᵀu + Σ φⱼ(uₑⱼ) (K₀ the structure without the terms) is convex
// and piecewise quadratic; its minimum is the equilibrium on the springs.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "nonlinear/spring_law.hpp"
#include "nonlinear/spring_set_factor.hpp"

namespace brq_analysis::nonlinear {

// Share of the structure's own diagonal that the held springs keep while the set is searched, at
// first: every set is then positive definite, and a part that floats free once its springs lift
// rests on them instead of drifting. Taken of the structure's diagonal rather than of the spring's
// stiffness, the share stays far below the structure beside springs a billion times stiffer than
// it, and far above rounding beside springs a million times softer.
inline constexpr double kHeldShare = 1e-8;

// Share of the size of the terms at a spring's equation (|K|·|u| there) that its reaction must
// cross a bound by to switch: some 500 roundings of them.
inline constexpr double kSwitchRounding = 1e-13;

// A point stands in balance in its set when the residual of its equations is below this share of
// the forces they carry (loads, bounds, springs) ...
inline constexpr double kStuckShare = 1e-10;
// ... or within this share of the size of their terms (some hundred roundings of them: all that the
// equations of a part lifted far off its springs give).
inline constexpr double kAttainedShare = 1e-13;

struct ContactProblem {
  SpringSetFactor& factor;
  std::span<const SpringTerm> terms;
  std::span<const double> load;  // f: the case's, and the fixed reactions of springs that do not move
  double scale = 1.0;            // size of the reactions
  double share = kHeldShare;     // of their stiffness that the held springs keep in the search
  // Per term, the terms whose equations the structure couples with its own (none: no groups).
  std::span<const std::vector<std::size_t>> neighbours = {};
  // Whether spring reactions within their bounds balance the loads on every motion the structure
  // lets through without its springs: some set then carries them, whatever the held shares do.
  bool balanced = false;
  // Per equation, its weight in the balance measures (brq_assembly::row_weights: a moment row
  // counts as the moment over the model's size); empty: every row weighs 1.
  std::span<const double> weight = {};

  // The reaction margin by which a spring must cross a bound to switch.
  double margin() const { return kSpringSwitchTol * scale; }
  // Whether every term keeps its state of `states` at u: its reaction does not cross a bound by
  // more than margin(), or than the rounding of the forces at its equation where they are larger.
  // A spring on a bed lifted a hundred thousand lengths meets the rounding of bending terms that
  // size; a reaction within it tells nothing, and switching on it made sets flip back and forth.
  // Those forces are summed only at the springs that margin() alone would switch.
  bool states_hold_at(std::span<const SpringState> states, std::span<const double> u) const;

  // The regions of the terms at u.
  std::vector<SpringState> regions_at(std::span<const double> u) const;
  // What the springs carry at u in the set `states`.
  struct Carried {
    double held = 0.0;    // the largest force of a held spring's share
    double others = 0.0;  // the largest load, spring reaction in contact or held spring's bound
  };
  Carried carried(std::span<const SpringState> states, std::span<const double> u) const;
  // f plus each held term's bound times (1 − share·κ/k), κ its held stiffness: the right side of
  // the set's Newton system (share 0: the set of the springs themselves).
  std::vector<double> set_load(std::span<const SpringState> states, double share) const;
  // The energy's slope along d at u, in the set `states` (u's) whose held terms keep `share`:
  // −(b − K·u)·d from the residual itself. Far along a motion that the held shares alone resist,
  // the solve of the set is not accurate enough for −dᵀK·d of its Newton step d to stand for it.
  double slope(std::span<const SpringState> states, double share, std::span<const double> u,
               std::span<const double> d) const;
  // Whether every equation of the exact set `states` (u's) is in balance at u: its residual below
  // kStuckShare of the largest force or within kAttainedShare of the size of its own terms, forces
  // and residuals weighted by `weight`. A point that a step whose fall is rounding cannot improve on
  // is the answer only so: the fall rounds on the terms of the whole structure, and on a long lifted
  // end those hide a spring near the front that pulls.
  bool in_balance(std::span<const SpringState> states, std::span<const double> u) const;
  // The largest residual of the exact set `states` (u's) at u as a share of the largest force its
  // equations carry (loads, bounds, springs in contact), both weighted by `weight`; NaN stays NaN.
  double imbalance(std::span<const SpringState> states, std::span<const double> u) const;
  // The weight of equation e, and the largest weighted force of the right side b of `states` at u
  // (loads and bounds) or of its springs in contact.
  double row_weight(std::size_t e) const;
  double forces_at(std::span<const SpringState> states, std::span<const double> u, std::span<const double> b) const;
  // dᵀK·d for the set `states` whose held terms keep `share` of their stiffness.
  double curvature(std::span<const SpringState> states, double share, std::span<const double> d) const;
  // dᵀK₀d: the structure without its springs.
  double structure_curvature(std::span<const double> d) const;
};

// x·y, and the largest magnitude of x.
double dot(std::span<const double> x, std::span<const double> y);
double largest(std::span<const double> x);

// A point and the set of springs it was solved with.
struct ContactPoint {
  std::vector<double> u;
  std::vector<SpringState> states;
};

}  // namespace brq_analysis::nonlinear
