// `InfluenceLine` methods by subject, each file's entries as one group; influence_line.cpp joins
// the groups in the class's table order.
#pragma once

#include <utility>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"
#include "brq_py/python.hpp"
#include "brq_py/ref.hpp"

namespace brasquel {

// (max, min) of a single point load p anywhere on the line: p times the largest and smallest
// ordinate (NaN skipped), swapped for p < 0; (0, 0) for a line without a number.
// `(max, min)` as a new tuple of floats, both scaled by `factor`.
Ref extremes_tuple(std::pair<double, double> extremes, double factor = 1.0);

std::pair<double, double> point_load_pair(const brq_analysis::InfluenceLine& line, double p);

std::vector<PyMethodDef> influence_line_query_methods();  // il_at .. pattern_effect_at
std::vector<PyMethodDef> influence_line_road_methods();   // lm1 .. lm4_worst_placement
std::vector<PyMethodDef> influence_line_rail_methods();   // lm71 .. pattern_extreme_dynamic

}  // namespace brasquel
