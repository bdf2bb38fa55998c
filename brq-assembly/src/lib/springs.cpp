// Elastic support springs as triplets over full indices.
#include "brq_assembly/springs.hpp"

#include <array>
#include <type_traits>
#include <utility>
#include <variant>

#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_model/number_text.hpp"

namespace brq_assembly {
namespace {

// Entry (r, c) of the column-packed lower triangle K00, K10, …, K50, K11, K21, …, K55.
double packed_entry(const std::array<double, 21>& packed, std::size_t r, std::size_t c) {
  if (r < c) std::swap(r, c);
  // Column c starts after the 6 + 5 + … entries of the columns before it.
  const std::size_t start = c * kDofsPerNode - c * (c - 1) / 2;
  return packed.at(start + (r - c));
}

}  // namespace

std::vector<SpringTriplet> elastic_springs(const brq_model::Model& model, const brq_model::Index& index) {
  std::vector<SpringTriplet> triplets;
  const auto node_position = [&](brq_model::Id id) {
    const auto it = index.nodes.find(id);
    if (it == index.nodes.end()) throw AssemblyError::bad_reference(brq_model::fmt("support node {}", id));
    return it->second;
  };
  for (const auto& support : model.supports) {
    std::visit(
        [&](const auto& kind) {
          using K = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, brq_model::SupportElasticDiag>) {
            const std::size_t base = kDofsPerNode * node_position(support.node);
            for (std::size_t c = 0; c < kDofsPerNode; ++c)
              if (kind.stiffness[c]) triplets.push_back({base + c, base + c, *kind.stiffness[c]});
          } else if constexpr (std::is_same_v<K, brq_model::SupportElasticFull>) {
            const std::size_t base = kDofsPerNode * node_position(support.node);
            for (std::size_t r = 0; r < kDofsPerNode; ++r)
              for (std::size_t c = 0; c < kDofsPerNode; ++c) {
                const double k = packed_entry(kind.packed, r, c);
                if (k != 0.0) triplets.push_back({base + r, base + c, k});
              }
          }
        },
        support.kind);
  }
  return triplets;
}

}  // namespace brq_assembly
