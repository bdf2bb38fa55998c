// Spring terms of elastic supports, over full indices (6·p + c) in support-frame components.
#pragma once

#include <cstddef>
#include <vector>

#include "brq_model/model.hpp"

namespace brq_assembly {

struct SpringTriplet {
  std::size_t row = 0;  // full index, not an equation number
  std::size_t col = 0;
  double k = 0.0;
  friend bool operator==(const SpringTriplet&, const SpringTriplet&) = default;
};

// Supports in list order. ElasticDiag: one diagonal triplet per present stiffness (0.0 included).
// ElasticFull: the symmetric 6×6 unpacked, both triangles, row by row, exact zeros left out.
// Rigid and Unilateral supports add nothing. Throws AssemblyError BadReference
// "support node {}" for an elastic support on an unknown node.
std::vector<SpringTriplet> elastic_springs(const brq_model::Model& model, const brq_model::Index& index);

}  // namespace brq_assembly
