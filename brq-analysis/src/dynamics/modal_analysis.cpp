// The three modal entries: lumped nodal masses, full nodal mass blocks, frequencies only.
#include <cmath>

#include "brq_analysis/dynamics/modal.hpp"
#include "brq_model/number_text.hpp"
#include "dense_model.hpp"

namespace brq_analysis::dynamics {
namespace {

constexpr const char* kSubjectLumped = "modal analysis (consistent-mass eigenproblem)";
constexpr const char* kSubjectFull = "modal analysis (full-block consistent-mass eigenproblem)";
constexpr const char* kMassNotPositive = "modal: mass matrix not positive-definite (define ρ or nodal mass)";

// Position of the node, after checking that every value is finite.
std::size_t mass_node(const brq_model::Index& index, std::int64_t node, std::span<const double> values) {
  const auto it = index.nodes.find(node);
  if (it == index.nodes.end()) detail::refuse(brq_model::fmt("modal: nodal mass on missing node {}", node));
  for (std::size_t c = 0; c < values.size(); ++c)
    if (!std::isfinite(values[c]))
      detail::refuse(brq_model::fmt("modal: nodal mass on node {} is not finite (component {}: {})", node, c,
                                    values[c]));
  return it->second;
}

std::optional<std::size_t> equation(const brq_assembly::DofMap& dofs, std::size_t node, std::size_t c) {
  return dofs.equation(brq_assembly::kDofsPerNode * node + c);
}

ModalResult solve_modes(const brq_model::Model& model, detail::DenseModel dm) {
  std::optional<GeneralizedEigen> eigen = generalized_eigen_sym(dm.stiffness, dm.mass);
  if (!eigen) detail::refuse(kMassNotPositive);
  dm.stiffness = DenseMatrix{};  // not needed past the decomposition
  return modal_result_from_eigen(model.nodes, dm.index, dm.dofs, dm.rotations, dm.mass, eigen->values,
                                 eigen->vectors);
}

}  // namespace

ModalResult modal_analysis(const brq_model::Model& model, std::span<const NodalMass> nodal_masses) {
  detail::DenseModel dm = detail::prepare_dense_model(model, detail::modal_road(kSubjectLumped));
  for (const NodalMass& nm : nodal_masses) {
    const std::size_t p = mass_node(dm.index, nm.node, nm.values);
    // Masses on blocked DOFs are dropped: they take part in no motion.
    for (std::size_t c = 0; c < 6; ++c)
      if (const auto e = equation(dm.dofs, p, c)) dm.mass(*e, *e) += nm.values[c];
  }
  return solve_modes(model, std::move(dm));
}

ModalResult modal_analysis_full(const brq_model::Model& model, std::span<const NodalMassBlock> nodal_blocks) {
  detail::DenseModel dm = detail::prepare_dense_model(model, detail::modal_road(kSubjectFull));
  for (const NodalMassBlock& nb : nodal_blocks) {
    const std::size_t p = mass_node(dm.index, nb.node, nb.block);
    for (std::size_t i = 0; i < 6; ++i) {
      const auto ei = equation(dm.dofs, p, i);
      if (!ei) continue;
      for (std::size_t j = 0; j < 6; ++j)
        if (const auto ej = equation(dm.dofs, p, j)) dm.mass(*ei, *ej) += nb.block[6 * i + j];
    }
  }
  return solve_modes(model, std::move(dm));
}

std::vector<double> modal_frequencies(const brq_model::Model& model) {
  detail::DenseModel dm = detail::prepare_dense_model(model, detail::modal_road(kSubjectLumped));
  const std::optional<std::vector<double>> values = generalized_eigenvalues_sym(dm.stiffness, dm.mass);
  if (!values) detail::refuse("modal: mass matrix not positive-definite (define ρ on materials)");
  std::vector<double> omegas;
  omegas.reserve(values->size());
  for (double lambda : *values) omegas.push_back(lambda > 0.0 ? std::sqrt(lambda) : 0.0);
  return omegas;
}

}  // namespace brq_analysis::dynamics
