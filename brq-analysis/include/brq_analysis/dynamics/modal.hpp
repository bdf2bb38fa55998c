// Natural modes of the linear frame: K φ = ω² M φ on the free DOFs, with the consistent mass of
// the bars and optional nodal masses, and the modal quantities derived per global direction.
//
// Direction d: 0, 1, 2 = translation along global X, Y, Z; 3, 4, 5 = rotation about global X,
// Y, Z, with lever arms about the global origin. Full-layout vectors hold six values per node in
// node order (dx, dy, dz, rx, ry, rz) in global axes: zero at blocked DOFs, and at a node with a
// turned support frame the frame's components turned back to global.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "brq_analysis/dynamics/dense_kernels.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::dynamics {

using Six = std::array<double, 6>;

// Masses [mx, my, mz, Ix, Iy, Iz] along and about the global axes at the node.
struct NodalMass {
  std::int64_t node = 0;
  Six values{};
};

// A 6×6 block row by row in global DOF order; turned into the support frame where the node has one.
struct NodalMassBlock {
  std::int64_t node = 0;
  std::array<double, 36> block{};
};

struct Mode {
  std::vector<double> shape;  // mass-normalised, full layout; no sign convention
  double omega = 0.0;         // rad/s; exactly 0 for an eigenvalue within rounding of zero
  double frequency = 0.0;     // Hz
  double period = 0.0;        // s, +inf for ω ≤ 1e-12
  Six participation{};        // Γ_d = φᵀ·M·r_d
  Six effective_mass{};       // Γ_d²
  Six mass_ratio{};           // Γ_d² / total_mass[d], 0 without positive total mass
};

struct ModalResult {
  std::vector<Mode> modes;            // ascending eigenvalue
  std::vector<Six> cumulative_ratio;  // running sum of mass_ratio over modes 0..k
  Six total_mass{};                   // r_dᵀ·M·r_d
};

// Each entry validates the model, numbers and assembles it, and solves the full eigenproblem.
// Throws AnalysisError: the cable refusal, model and assembly errors, and the unsupported
// refusals "modal: ..." (order above kMaxDenseEigenOrder, non-finite stiffness, missing or
// non-finite nodal mass, mass matrix not positive definite).
ModalResult modal_analysis(const brq_model::Model& model, std::span<const NodalMass> nodal_masses);
ModalResult modal_analysis_full(const brq_model::Model& model, std::span<const NodalMassBlock> nodal_blocks);
// Angular frequencies √λ, ascending, from the consistent mass alone; 0 for an eigenvalue within
// rounding of zero (a mechanism), a negative or a NaN one.
std::vector<double> modal_frequencies(const brq_model::Model& model);

// Rigid-body displacement of direction d on the free equations, in each node's DOF frame: at a
// node with a turned support frame the global rigid-body components are turned into that frame.
std::vector<double> rigid_body_influence(std::span<const brq_model::Node> nodes, const brq_model::Index& index,
                                         const brq_assembly::DofMap& dofs,
                                         const brq_assembly::NodeRotations& rotations, std::size_t dir);

// The modal quantities of B-orthonormal free-DOF eigenvectors with mass matrix `mass` (the one
// used in the eigenproblem). Eigenpairs keep their order; an eigenvalue within rounding of zero (a
// rigid-body or mechanism mode) gives ω = 0 and an infinite period. A total or effective mass
// that passes the largest double is refused (AnalysisError, overflow).
ModalResult modal_result_from_eigen(std::span<const brq_model::Node> nodes, const brq_model::Index& index,
                                    const brq_assembly::DofMap& dofs,
                                    const brq_assembly::NodeRotations& rotations, const DenseMatrix& mass,
                                    std::span<const double> values,
                                    std::span<const std::vector<double>> vectors);

}  // namespace brq_analysis::dynamics
