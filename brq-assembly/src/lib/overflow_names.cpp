// Ids and words for the messages of values that overflow in the assembly.
#include "brq_assembly/overflow_names.hpp"

#include <array>
#include <unordered_map>

#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"

namespace brq_assembly {
namespace {

brq_model::Id id_at_position(const std::unordered_map<brq_model::Id, std::size_t>& ids, std::size_t position) {
  for (const auto& [id, at] : ids)
    if (at == position) return id;
  return -1;
}

}  // namespace

std::string_view force_word(std::size_t component) {
  static constexpr std::array<std::string_view, kDofsPerNode> kForceWords{"fx", "fy", "fz", "mx", "my", "mz"};
  return kForceWords.at(component);
}

brq_model::Id node_id_at(const brq_model::Index& index, std::size_t position) {
  return id_at_position(index.nodes, position);
}

brq_model::Id bar_id_at(const brq_model::Index& index, std::size_t position) {
  return id_at_position(index.bars, position);
}

std::string equation_name(const DofMap& dofs, const brq_model::Index& index, std::size_t equation) {
  for (std::size_t full = 0; full < dofs.map.size(); ++full) {
    if (dofs.map[full] != equation) continue;
    return brq_model::fmt("{} of node {}", brq_model::kDofWords[full % kDofsPerNode],
                          node_id_at(index, full / kDofsPerNode));
  }
  return brq_model::fmt("of equation {}", equation);
}

}  // namespace brq_assembly
