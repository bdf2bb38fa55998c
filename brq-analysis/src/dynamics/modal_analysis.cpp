// The three modal entries: lumped nodal masses, full nodal mass blocks, frequencies only.
#include "brq_analysis/dynamics/modal.hpp"
#include "dense_model.hpp"
#include "modal_common.hpp"

namespace brq_analysis::dynamics {
namespace {

constexpr const char* kSubjectLumped = "modal analysis (consistent-mass eigenproblem)";
constexpr const char* kSubjectFull = "modal analysis (full-block consistent-mass eigenproblem)";
constexpr const char* kMassNotPositive = detail::kMassNotPositiveLumped;

ModalResult solve_modes(const brq_model::Model& model, detail::DenseModel dm) {
  return detail::modes_of(model.nodes, dm.index, dm.dofs, dm.rotations, std::move(dm.stiffness), dm.mass,
                          kMassNotPositive);
}

}  // namespace

ModalResult modal_analysis(const brq_model::Model& model, std::span<const NodalMass> nodal_masses) {
  detail::DenseModel dm = detail::prepare_dense_model(model, detail::modal_road(kSubjectLumped));
  detail::add_nodal_masses(dm.mass, dm.index, dm.dofs, dm.rotations, nodal_masses);
  return solve_modes(model, std::move(dm));
}

ModalResult modal_analysis_full(const brq_model::Model& model, std::span<const NodalMassBlock> nodal_blocks) {
  detail::DenseModel dm = detail::prepare_dense_model(model, detail::modal_road(kSubjectFull));
  for (const NodalMassBlock& nb : nodal_blocks)
    detail::add_nodal_block(dm.mass, dm.dofs, dm.rotations, detail::mass_node(dm.index, nb.node, nb.block), nb.block);
  return solve_modes(model, std::move(dm));
}

std::vector<double> modal_frequencies(const brq_model::Model& model) {
  detail::DenseModel dm = detail::prepare_dense_model(model, detail::modal_road(kSubjectLumped));
  const std::optional<std::vector<double>> values = generalized_eigenvalues_sym(dm.stiffness, dm.mass);
  if (!values) detail::refuse(detail::kMassNotPositiveConsistent);
  return detail::omegas_of(*values);
}

}  // namespace brq_analysis::dynamics
