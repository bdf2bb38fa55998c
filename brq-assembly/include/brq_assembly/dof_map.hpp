// Global numbering: six components per node (dx, dy, dz, rx, ry, rz); the full index of
// component c of the node at position p is 6·p + c. Equations go to the free full indices in
// increasing full-index order.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "brq_model/model.hpp"

namespace brq_assembly {

inline constexpr std::size_t kDofsPerNode = 6;

struct DofMap {
  std::vector<std::optional<std::size_t>> map;  // per full index; absent: blocked
  std::size_t dofs_per_node = kDofsPerNode;
  std::size_t n_nodes = 0;
  std::size_t n_free = 0;

  // Option pre-blocking (Plane: dz, rx, ry; Grill: dx, dy, rz), then every support's blocked
  // flags. Throws AssemblyError: BadReference "support node {}" for a support on an unknown
  // node, NoFreeDofs when nothing is left free (a model without nodes included).
  static DofMap build(const brq_model::Model& model, const brq_model::Index& index);

  std::size_t n_full() const { return map.size(); }
  bool is_free(std::size_t full) const { return map.at(full).has_value(); }
  // Equation number of a full index, absent when it is blocked.
  std::optional<std::size_t> equation(std::size_t full) const { return map.at(full); }
};

}  // namespace brq_assembly
