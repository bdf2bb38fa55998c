// A convoy pattern slid along an influence line: the exact integral under a segment and the
// extreme total effect over the sweep.
#pragma once

#include <cstdint>
#include <utility>

#include "brq_analysis/fascicule61/convoy_pattern.hpp"
#include "brq_analysis/influence/influence_line.hpp"

namespace brq_analysis::fascicule61 {

// Exact integral of the piecewise-linear line over [a, b]; the parts outside the sampled range
// count 0, and so does a ≥ b or a line of fewer than two samples.
double il_integral_between(const InfluenceLine& il, double a, double b);

// (max, min) of the pattern's total effect over max(steps, 1) + 1 equally spaced reference
// positions, from the pattern's front at the first abscissa to its rear at the last one, moving
// in one direction only. Without segments this is il.moving_load_extreme (on the worker pool);
// with segments the sweep runs on the calling thread. NaN effects are skipped; when no position
// gives a number the result is (NaN, NaN). An empty line gives (0, 0).
std::pair<double, double> pattern_extreme(const InfluenceLine& il, const ConvoyPattern& pattern,
                                          std::uint64_t steps);

}  // namespace brq_analysis::fascicule61
