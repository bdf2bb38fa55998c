// `InfluenceLine` methods by subject, each file's entries as one group; influence_line.cpp joins
// the groups in the class's table order.
#pragma once

#include <vector>

#include "brq_py/python.hpp"

namespace brasquel {

std::vector<PyMethodDef> influence_line_query_methods();  // il_at .. pattern_effect_at
std::vector<PyMethodDef> influence_line_rail_methods();   // lm71 .. pattern_extreme_dynamic

}  // namespace brasquel
