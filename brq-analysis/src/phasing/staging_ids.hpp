// The ids a staging step names must be records of the model: a mistyped id would leave a bar or
// a support out of the structure without a word.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "brq_model/model.hpp"

namespace brq_analysis::phasing {

// "{list} references missing bar {}" for the first id that is not a key of the bar positions;
// none when every id is one.
std::optional<std::string> unknown_bar(const std::unordered_map<brq_model::Id, std::size_t>& bar_positions,
                                       std::string_view list, std::span<const brq_model::Id> bars);

// The nodes that a support of the model sits on.
std::unordered_set<brq_model::Id> supported_nodes(const brq_model::Model& model);

// "{list} references node {}, which carries no support of the model" for the first id outside
// `supported`; none when every id is in it.
std::optional<std::string> unsupported_node(const std::unordered_set<brq_model::Id>& supported,
                                            std::string_view list, std::span<const brq_model::Id> nodes);

}  // namespace brq_analysis::phasing
