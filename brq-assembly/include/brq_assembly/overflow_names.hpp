// The words that name where an assembled value passed the largest finite number. Each lookup
// scans a list: for error messages only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "brq_assembly/dof_map.hpp"
#include "brq_model/model.hpp"

namespace brq_assembly {

// A force component by its LoadCase keyword, "fx" .. "mz" for c = 0..5.
std::string_view force_word(std::size_t component);

// The id of the node or bar at a position of the model's lists.
brq_model::Id node_id_at(const brq_model::Index& index, std::size_t position);
brq_model::Id bar_id_at(const brq_model::Index& index, std::size_t position);

// The unknown of an equation: "dz of node 3" (in the node's support frame where it has one).
std::string equation_name(const DofMap& dofs, const brq_model::Index& index, std::size_t equation);

}  // namespace brq_assembly
