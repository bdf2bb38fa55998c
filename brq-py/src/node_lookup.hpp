// Nodal vectors of the nonlinear results: six values per node, the node's position being its
// index in the node-id list stored with the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/errors.hpp"

namespace brasquel {

// Position of the first node with the id; absent when none has it.
inline std::optional<std::size_t> node_position(std::span<const std::int64_t> node_ids, std::int64_t node) {
  for (std::size_t j = 0; j < node_ids.size(); ++j) {
    if (node_ids[j] == node) return j;
  }
  return std::nullopt;
}

// Component `dof_word` of `node` in a six-per-node vector; TextError "unknown node {}".
inline double node_component(std::span<const double> values, std::span<const std::int64_t> node_ids,
                             std::int64_t node, const std::string& dof_word) {
  const std::size_t dof = brq_model::dof_index(dof_word);
  const std::optional<std::size_t> j = node_position(node_ids, node);
  if (!j) throw TextError(brq_model::fmt("unknown node {}", node));
  return values[6 * *j + dof];
}

}  // namespace brasquel
