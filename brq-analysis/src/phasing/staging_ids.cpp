// Resolution of the bar and support ids named by staging steps.
#include "staging_ids.hpp"

namespace brq_analysis::phasing {

// Checks the ids in span order and stops at the first one that is not a key, so for bars {3, 9,
// 12} with 9 and 12 both missing only 9 is named. An empty span yields none. Only membership in
// the position map is tested, not whether the bar is active.
std::optional<std::string> unknown_bar(const std::unordered_map<brq_model::Id, std::size_t>& bar_positions,
                                       std::string_view list, std::span<const brq_model::Id> bars) {
  for (const brq_model::Id id : bars)
    if (!bar_positions.contains(id)) return std::string(list) + " references missing bar " + std::to_string(id);
  return std::nullopt;
}

// A node that carries several supports appears once. A model with no supports gives an empty set,
// which makes every non-empty list fail unsupported_node.
std::unordered_set<brq_model::Id> supported_nodes(const brq_model::Model& model) {
  std::unordered_set<brq_model::Id> nodes;
  for (const brq_model::Support& s : model.supports) nodes.insert(s.node);
  return nodes;
}

std::optional<std::string> unsupported_node(const std::unordered_set<brq_model::Id>& supported,
                                            std::string_view list, std::span<const brq_model::Id> nodes) {
  // Same first-failure order as unknown_bar; an empty list passes.
  for (const brq_model::Id id : nodes) {
    if (!supported.contains(id)) {
      return std::string(list) + " references node " + std::to_string(id) + ", which carries no support of the model";
    }
  }
  return std::nullopt;
}

}  // namespace brq_analysis::phasing
