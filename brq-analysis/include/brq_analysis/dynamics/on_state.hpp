// Modal and buckling analyses about a saved tangent: the structure the tangent was taken on,
// softened (compression) or stiffened (tension) by the axial forces locked in at its state.
#pragma once

#include <span>
#include <vector>

#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/dynamics/dense_kernels.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/tangent/tangent_state.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::dynamics {

// The working model (borrowed or owned), its index and numbering, the dense state stiffness
// K_T − K_G(N_state) and the consistent mass of its bars on the free DOFs.
struct OnStateOperators {
  tangent::WorkingModel working;
  brq_model::Index index;
  brq_assembly::DofMap dofs;
  brq_assembly::NodeRotations rotations;
  DenseMatrix stiffness;
  DenseMatrix mass;
};

// In order: the tangent's fingerprint, converged and not regularised; the working model; cable
// elements only for a cable-state tangent; validation, numbering, the dense order limit and the
// tangent's free-DOF count; bar records; the state's axial field; K_s and M. Throws AnalysisError.
OnStateOperators on_state_operators(const brq_model::Model& model, const tangent::TangentState& tangent);

// Modes of K_s φ = ω² M φ, nodal masses added on free components (blocked ones are dropped).
ModalResult modal_analysis_on_state(const brq_model::Model& model, const tangent::TangentState& tangent,
                                    std::span<const NodalMass> nodal_masses);

// Angular frequencies √max(λ, 0) of K_s φ = λ M φ, ascending, consistent mass only.
std::vector<double> modal_frequencies_on_state(const brq_model::Model& model, const tangent::TangentState& tangent);

// Multipliers of an additional load pattern on top of the locked-in state:
// [K_T − K_G(N_state)] x = λ K_G(N_add) x, by ascending λ, unit-crest shapes.
std::vector<BucklingMode> buckling_on_state(const brq_model::Model& model, const tangent::TangentState& tangent,
                                            std::span<const brq_model::Load> add_loads);

}  // namespace brq_analysis::dynamics
