// Nodal masses, the modal solve and angular frequencies, shared by the modal analyses.
#include "modal_common.hpp"

#include <algorithm>
#include <array>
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

void add_nodal_block(DenseMatrix& mass, const brq_assembly::DofMap& dofs,
                     const brq_assembly::NodeRotations& rotations, std::size_t node,
                     std::span<const double, 36> global) {
  // At a turned support the node's equations are in the support frame: R6ᵀ·B·R6.
  std::array<double, 36> block{};
  std::copy(global.begin(), global.end(), block.begin());
  if (node < rotations.size() && rotations[node]) {
    const brq_assembly::Mat6& r = *rotations[node];
    std::array<double, 36> br{};
    for (std::size_t i = 0; i < 6; ++i)
      for (std::size_t j = 0; j < 6; ++j)
        for (std::size_t k = 0; k < 6; ++k) br[6 * i + j] += global[6 * i + k] * r[6 * k + j];
    block.fill(0.0);
    for (std::size_t i = 0; i < 6; ++i)
      for (std::size_t j = 0; j < 6; ++j)
        for (std::size_t k = 0; k < 6; ++k) block[6 * i + j] += r[6 * k + i] * br[6 * k + j];
  }
  // Terms on blocked DOFs are dropped: they take part in no motion.
  for (std::size_t i = 0; i < 6; ++i) {
    const auto ei = mass_equation(dofs, node, i);
    if (!ei) continue;
    for (std::size_t j = 0; j < 6; ++j)
      if (const auto ej = mass_equation(dofs, node, j)) mass(*ei, *ej) += block[6 * i + j];
  }
}

void add_nodal_masses(DenseMatrix& mass, const brq_model::Index& index, const brq_assembly::DofMap& dofs,
                      const brq_assembly::NodeRotations& rotations, std::span<const NodalMass> nodal_masses) {
  for (const NodalMass& nm : nodal_masses) {
    const std::size_t p = mass_node(index, nm.node, nm.values);
    std::array<double, 36> block{};
    for (std::size_t c = 0; c < 6; ++c) block[7 * c] = nm.values[c];
    add_nodal_block(mass, dofs, rotations, p, block);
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
  // The decomposition returns a mechanism's zero eigenvalue as rounding of the size of the largest.
  double largest = 0.0;
  for (double lambda : eigenvalues)
    if (std::isfinite(lambda)) largest = std::max(largest, std::fabs(lambda));
  const double zero_within = kZeroEigenvalueRatio * largest;
  std::vector<double> omegas;
  omegas.reserve(eigenvalues.size());
  for (double lambda : eigenvalues) omegas.push_back(lambda > zero_within ? std::sqrt(lambda) : 0.0);
  return omegas;
}

}  // namespace brq_analysis::dynamics::detail
