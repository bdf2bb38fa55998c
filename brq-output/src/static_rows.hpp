// Rows of the static tables, read by node and bar id from the selected case.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "brq_output/evaluator.hpp"

namespace brq_output::detail {

enum class NodeField : std::uint8_t { Displacement, Reaction };

// The six values of a node the case holds; none for a node it does not hold.
std::optional<std::array<double, 6>> node_values(const evaluator::CaseView& view, std::int64_t node, NodeField field);

// The leading id cells, then the shown components of `values`.
render::Row values_row(std::initializer_list<std::int64_t> ids, const std::array<double, 6>& values,
                       const std::vector<std::size_t>& shown);

std::optional<render::Row> node_row(const evaluator::CaseView& view, std::int64_t node, NodeField field,
                                    const std::vector<std::size_t>& shown, std::initializer_list<std::int64_t> ids);

// "{word} {label} {sign}": two rows (END 0, END 1) per bar the case holds, internal forces with N
// tension-positive, or compression-positive under `conv`.
render::Table end_force_table(std::string_view word, const ir::ResuItem& item, const evaluator::CaseView& view,
                              const evaluator::StaticContext& context);

std::string sign_text(bool conv);

}  // namespace brq_output::detail
