// `InfluenceLine` methods by subject, each file's entries as one group; influence_line.cpp joins
// the groups in the class's table order.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"
#include "brq_py/python.hpp"

namespace brasquel {

// (largest, smallest) ordinate, NaN skipped; nothing for a line without a number.
std::optional<std::pair<double, double>> ordinate_range(const brq_analysis::InfluenceLine& line);

std::vector<PyMethodDef> influence_line_query_methods();  // il_at .. pattern_effect_at
std::vector<PyMethodDef> influence_line_road_methods();   // lm1 .. lm4_worst_placement
std::vector<PyMethodDef> influence_line_rail_methods();   // lm71 .. pattern_extreme_dynamic

}  // namespace brasquel
