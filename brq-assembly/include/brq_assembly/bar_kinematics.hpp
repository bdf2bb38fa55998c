// Per-bar geometry, section and material values and element stiffness, computed once per
// analysis and then only read by the assembly, the load vectors and the force recovery.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_elements/frame.hpp"
#include "brq_elements/matrix12.hpp"
#include "brq_elements/releases.hpp"
#include "brq_elements/rigid_links.hpp"
#include "brq_model/model.hpp"

namespace brq_assembly {

// First, serial stage: positions of everything a bar refers to, and its frame (bar_frame: the
// elastic span runs between the two offset ends).
struct ResolvedBar {
  std::size_t node_or = 0;
  std::size_t node_ex = 0;
  std::size_t section = 0;
  std::size_t material = 0;
  brq_elements::BarFrame frame;
};

struct BarKinematics {
  std::size_t bar = 0;      // position in the model's bars
  std::size_t node_or = 0;  // node positions
  std::size_t node_ex = 0;
  double length = 0.0;      // chord between the offset ends (brq_elements::bar_frame)
  brq_elements::Mat3 frame{};  // rows: local x, y, z in global components, x along that chord
  // The model's section, one copy shared by every bar of one bar_kinematics call that has it.
  std::shared_ptr<const brq_model::SectionKind> section;
  brq_elements::ReleaseOp releases;      // empty when no end is released
  std::optional<brq_elements::RigidLinks> ecc;  // rigid end links, when an end is offset
  // Elastic, releases condensed; no soil, local frame. Shared by the bars of one bar_kinematics
  // call whose matrices are equal by construction (same section, material and length, no releases).
  std::shared_ptr<const brq_elements::Mat12> k_local;
  // + transform, offsets, soil, support frames. The matrices of one bar_kinematics call sit in
  // one array that goes with the last bar holding it: a caller done with the global matrices
  // releases them all (release_global_stiffness) and keeps the rest.
  std::shared_ptr<const brq_elements::Mat12> k_global;
  double e = 0.0;
  double g = 0.0;           // e / (2 (1 + nu))
  double rho = 0.0;         // 0 when absent
  double alpha_temp = 0.0;  // 0 when absent
  // Section values at mid-span (ξ = 0.5).
  double sx = 0.0, ix = 0.0, iy = 0.0, iz = 0.0;
  double ipol = 0.0;        // 0 when absent
  std::optional<double> sy, sz;
};

// Drops every bar's global matrix (read by the stiffness and load assembly alone).
void release_global_stiffness(std::span<BarKinematics> bars);
// The bar's global matrix; std::logic_error once released (or never set).
const brq_elements::Mat12& global_matrix(const BarKinematics& kin);

// True when the bar rests on a Winkler bed, uniform or in zones.
bool has_soil(const brq_model::Bar& bar);
// True when the bar's end releases are condensed on its elastic matrix plus its bed (a bar on a
// bed with a released end and no rigid end link): its `releases` then hold the pivots of that
// sum, `k_local` the elastic share and the bed's share sits in `k_global`.
bool bed_condensed_with_releases(const brq_model::Bar& bar);
// Local stiffness of the bar's bed (zones when it has any, else the uniform bed); the bar must
// have one. It acts on the node displacements along the chord, not offset; it is condensed only
// with the releases of a bar for which bed_condensed_with_releases holds.
brq_elements::Mat12 soil_stiffness(const brq_model::Bar& bar, double length);

// Element indices released by the end releases: 4 (ry_or), 5 (rz_or), 10 (ry_ex), 11 (rz_ex).
std::vector<std::size_t> released_local_dofs(const brq_model::EndReleases& releases);

// Tᵀ·M·T with T = diag(R6 of the origin node or I6, R6 of the extremity node or I6); M itself
// when neither node has a rotation. Positions beyond the list throw std::out_of_range.
brq_elements::Mat12 apply_nodal_rot(const brq_elements::Mat12& m, const NodeRotations& rotations,
                                    std::size_t node_or, std::size_t node_ex);

// Serial resolution in bar order; throws AssemblyError BadReference "bar {} node {}",
// "bar {} section", "bar {} material" or "bar {}: bar has zero length" for the first bad bar.
std::vector<ResolvedBar> resolve_bars(const brq_model::Model& model, const brq_model::Index& index);

// One record per bar in bar order. The element work runs on the worker pool in chunks of at
// least 64 bars; the result does not depend on the number of threads.
std::vector<BarKinematics> bar_kinematics(const brq_model::Model& model, const brq_model::Index& index,
                                          const NodeRotations& rotations);

// Per equation of `dofs`, its weight in a balance measure: 1 on a force row, 1/size on a moment
// row, size the largest side of the box around the bars' nodes (a length of the structure, not of
// its mesh), so that a moment counts as the force of that lever arm in any units. All 1 without bars.
std::vector<double> row_weights(const brq_model::Model& model, std::span<const BarKinematics> bars,
                                const DofMap& dofs);

}  // namespace brq_assembly
