// Degree-of-freedom numbering from the analysis option and the supports' blocked flags.
#include "brq_assembly/dof_map.hpp"

#include "brq_assembly/assembly_error.hpp"
#include "brq_model/number_text.hpp"

namespace brq_assembly {
namespace {

std::array<bool, 6> option_blocked(brq_model::AnalysisOption option) {
  switch (option) {
    case brq_model::AnalysisOption::Plane: return {false, false, true, true, true, false};
    case brq_model::AnalysisOption::Grill: return {true, true, false, false, false, true};
    case brq_model::AnalysisOption::Spatiale: break;
  }
  return {};
}

}  // namespace

DofMap DofMap::build(const brq_model::Model& model, const brq_model::Index& index) {
  const std::size_t n_nodes = model.nodes.size();
  std::vector<bool> blocked(n_nodes * kDofsPerNode, false);

  const auto pre = option_blocked(model.option);
  for (std::size_t p = 0; p < n_nodes; ++p)
    for (std::size_t c = 0; c < kDofsPerNode; ++c) blocked[kDofsPerNode * p + c] = pre[c];

  for (const auto& support : model.supports) {
    const auto it = index.nodes.find(support.node);
    if (it == index.nodes.end())
      throw AssemblyError::bad_reference(brq_model::fmt("support node {}", support.node));
    for (std::size_t c = 0; c < kDofsPerNode; ++c)
      if (support.blocked[c]) blocked.at(kDofsPerNode * it->second + c) = true;
  }

  DofMap dofs;
  dofs.n_nodes = n_nodes;
  // Every slot starts engaged, so that a blocked one, emptied, holds no unwritten byte that a copy
  // of it could carry into a branch.
  dofs.map.assign(blocked.size(), std::size_t{0});
  for (std::size_t i = 0; i < blocked.size(); ++i) {
    if (blocked[i]) dofs.map[i].reset();
    else dofs.map[i] = dofs.n_free++;
  }
  if (dofs.n_free == 0) throw AssemblyError::no_free_dofs();
  return dofs;
}

}  // namespace brq_assembly
