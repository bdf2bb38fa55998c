// Nodal vectors of the nonlinear results: six values per node, the node's position being its
// index in the node-id list stored with the result, found through an index of that list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "brq_analysis/results/id_positions.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/errors.hpp"

namespace brasquel {

// Position of the first node of each id in `node_ids`.
inline brq_analysis::IdPositions node_positions(const std::vector<std::int64_t>& node_ids) {
  return brq_analysis::IdPositions::of(node_ids, [](std::int64_t id) { return id; });
}

// Component `dof_word` of `node` in a six-per-node vector; TextError "unknown node {}".
inline double node_component(std::span<const double> values, const brq_analysis::IdPositions& nodes,
                             std::int64_t node, const std::string& dof_word) {
  const std::size_t dof = brq_model::dof_index(dof_word);
  const std::optional<std::size_t> j = nodes.find(node);
  if (!j) throw TextError(brq_model::fmt("unknown node {}", node));
  return values[6 * *j + dof];
}

}  // namespace brasquel
