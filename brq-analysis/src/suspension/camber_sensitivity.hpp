// How the camber deviations of the targets respond to their cambers at a converged cable pass.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "brq_analysis/form_finding/jacobi_svd.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_cable/kernel.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::suspension {

// The numbering of the model the camber works on; raising nodes changes none of it.
struct CamberNumbering {
  brq_model::Index index;
  brq_assembly::DofMap dofs;
  brq_assembly::NodeRotations rotations;
};

// J = ∂d/∂c as columns (one per target camber, one value per target deviation), at the
// equilibrium `u_full` of the cambered `working` model: raising a target node by c moves the
// anchors of its cables, whose out-of-balance forces K_c·E·c the coupled tangent K_T then
// carries, and turns its bars, whose out-of-balance G·c at the displaced state (a forward
// difference of raise `step`) it carries too: J = I − Eᵀ·K_T⁻¹·(K_c·E + G), E the targets'
// global vertical translations. `nodes` are node positions. Throws SuspensionError:
// EquilibriumFailed at `pass` for a cable kernel failure, TangentConsumer for the assembly and
// the factorisation.
form_finding::Columns camber_sensitivity(const brq_model::Model& working, const CamberNumbering& numbering,
                                         std::span<const std::size_t> nodes, std::span<const double> u_full,
                                         const brq_cable::CatenaryOptions& kernel, double step, std::uint64_t pass);

}  // namespace brq_analysis::suspension
