// Nodal masses, the modal solve and angular frequencies, shared by the modal analyses.
#include "modal_common.hpp"

#include <cmath>
#include <string>

#include "brq_model/number_text.hpp"
#include "dense_model.hpp"

namespace brq_analysis::dynamics::detail {

std::size_t mass_node(const brq_model::Index& index, std::int64_t node, std::span<const double> values) {
  const auto it = index.nodes.find(node);
  if (it == index.nodes.end()) refuse(brq_model::fmt("modal: nodal mass on missing node {}", node));
  for (std::size_t c = 0; c < values.size(); ++c)
    if (!std::isfinite(values[c]))
      refuse(brq_model::fmt("modal: nodal mass on node {} is not finite (component {}: {})", node, c, values[c]));
  return it->second;
}

std::optional<std::size_t> mass_equation(const brq_assembly::DofMap& dofs, std::size_t node, std::size_t c) {
  return dofs.equation(brq_assembly::kDofsPerNode * node + c);
}

void add_nodal_masses(DenseMatrix& mass, const brq_model::Index& index, const brq_assembly::DofMap& dofs,
                      std::span<const NodalMass> nodal_masses) {
  for (const NodalMass& nm : nodal_masses) {
    const std::size_t p = mass_node(index, nm.node, nm.values);
    // Masses on blocked DOFs are dropped: they take part in no motion.
    for (std::size_t c = 0; c < 6; ++c)
      if (const auto e = mass_equation(dofs, p, c)) mass(*e, *e) += nm.values[c];
  }
}

ModalResult modes_of(std::span<const brq_model::Node> nodes, const brq_model::Index& index,
                     const brq_assembly::DofMap& dofs, const brq_assembly::NodeRotations& rotations,
                     DenseMatrix stiffness, const DenseMatrix& mass, std::string_view not_positive) {
  std::optional<GeneralizedEigen> eigen = generalized_eigen_sym(stiffness, mass);
  if (!eigen) refuse(std::string(not_positive));
  stiffness = DenseMatrix{};  // not needed past the decomposition
  return modal_result_from_eigen(nodes, index, dofs, rotations, mass, eigen->values, eigen->vectors);
}

std::vector<double> omegas_of(std::span<const double> eigenvalues) {
  std::vector<double> omegas;
  omegas.reserve(eigenvalues.size());
  for (double lambda : eigenvalues) omegas.push_back(lambda > 0.0 ? std::sqrt(lambda) : 0.0);
  return omegas;
}

}  // namespace brq_analysis::dynamics::detail
