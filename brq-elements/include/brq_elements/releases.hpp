// End rotation releases by static condensation, and the operator that replays the condensation.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "brq_elements/matrix12.hpp"
#include "brq_model/model.hpp"

namespace brq_elements {

// The load that each step of a bar's condensation meets, in step order (a bar releases at most
// four rotations; unused entries 0).
using StepLoads = std::array<double, 4>;

// One condensed degree of freedom, as it was at the moment of condensation.
struct ReleaseStep {
  std::size_t dof = 0;  // element index 0..11
  double pivot = 0.0;   // K[dof][dof]
  Vec12 column{};       // K[j][dof], j = 0..11, before the update
};

// The record of a condensation: steps in the order performed; empty when nothing was condensed.
struct ReleaseOp {
  std::vector<ReleaseStep> steps;

  // Condensed load vector: for each step in order, v_j −= column_j·v_dof/pivot, then v_dof = 0.
  Vec12 apply_vec(Vec12 v) const;
  // R·M·Rᵀ: apply_vec on every column, then on every row. With no steps M is returned as is.
  // On the unreleased elastic stiffness it reproduces condense_releases to rounding; on a
  // geometric matrix it condenses with the elastic pivots.
  Mat12 congruence12(const Mat12& m) const;
  // Entry `dof` of the load vector as each step meets it, condensing `load` (the element load
  // vector before condensation) step by step. More than four steps throw std::length_error.
  StepLoads step_loads(const Vec12& load) const;
  // The condensed entries of d recovered from the others: each set so that the released end
  // force vanishes under the load whose step_loads are given (a hinge carries no moment). The
  // steps are undone in reverse order; the other entries are returned as they are.
  Vec12 recover(Vec12 d, const StepLoads& loads) const;
};

struct Condensed {
  Mat12 k{};
  ReleaseOp op;
};

// Condenses the released indices in the given order. A pivot with |K[a][a]| < 1e-30 is skipped
// (no step; row and column left as they are); a condensed row and column end exactly zero, and so
// does an entry that the condensation cancels to a few units of rounding of the matrix it was
// given (the translation block of a plane released at both ends).
// Indices above 11 throw std::out_of_range.
Condensed condense_releases(const Mat12& k, const std::vector<std::size_t>& released);

// Element indices released by a bar's end releases: ry_or → 4, rz_or → 5, ry_ex → 10,
// rz_ex → 11, in that order.
std::vector<std::size_t> released_dofs(const brq_model::EndReleases& releases);

}  // namespace brq_elements
