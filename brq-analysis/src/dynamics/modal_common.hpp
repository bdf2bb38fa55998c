// Shared by the modal analyses of the frame and about a saved state: nodal masses, the solve of
// the eigenproblem into a ModalResult, and angular frequencies from eigenvalues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "brq_analysis/dynamics/modal.hpp"

namespace brq_analysis::dynamics::detail {

inline constexpr const char* kMassNotPositiveLumped = "modal: mass matrix not positive-definite (define ρ or nodal mass)";
inline constexpr const char* kMassNotPositiveConsistent =
    "modal: mass matrix not positive-definite (define ρ on materials)";

// Position of the node, after checking that every value is finite. Throws AnalysisError.
std::size_t mass_node(const brq_model::Index& index, std::int64_t node, std::span<const double> values);

// Free equation of component c of the node at position `node`, if any.
std::optional<std::size_t> mass_equation(const brq_assembly::DofMap& dofs, std::size_t node, std::size_t c);

// Adds a 6×6 nodal mass given in global axes at the free equations of the node at position
// `node`, turned into its support frame where it has one; blocked components are dropped.
void add_nodal_block(DenseMatrix& mass, const brq_assembly::DofMap& dofs,
                     const brq_assembly::NodeRotations& rotations, std::size_t node,
                     std::span<const double, 36> global);

// Adds each entry's six global values as a diagonal nodal block.
void add_nodal_masses(DenseMatrix& mass, const brq_model::Index& index, const brq_assembly::DofMap& dofs,
                      const brq_assembly::NodeRotations& rotations, std::span<const NodalMass> nodal_masses);

// The modes of K φ = ω² M φ; `not_positive` is the refusal when M is not positive definite.
ModalResult modes_of(std::span<const brq_model::Node> nodes, const brq_model::Index& index,
                     const brq_assembly::DofMap& dofs, const brq_assembly::NodeRotations& rotations,
                     DenseMatrix stiffness, const DenseMatrix& mass, std::string_view not_positive);

// Eigenvalues within this fraction of the largest |λ| are rounding of a zero eigenvalue (a
// rigid-body or mechanism mode). The decomposition leaves a mechanism at most about 2ε·λmax
// (3e-16 seen on every OpenBLAS kernel, from a single bar to 2,400-DOF decks), while the first
// mode of a long flexible deck with short stiff bars can sit near 3e-13·λmax: the bound keeps a
// factor of about 30 on either side.
inline constexpr double kZeroEigenvalueRatio = 1e-14;

// ω = √λ per eigenvalue, in order; exactly 0 for an eigenvalue at or below kZeroEigenvalueRatio
// times the largest finite |λ| (rounding of a zero), a negative or a NaN one.
std::vector<double> omegas_of(std::span<const double> eigenvalues);

}  // namespace brq_analysis::dynamics::detail
