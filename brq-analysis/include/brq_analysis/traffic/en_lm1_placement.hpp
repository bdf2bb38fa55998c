// EN 1991-2 LM1 on notional lanes: which lane number goes to which notional position, with the
// other-lane density on the remaining positions and the residual area at the most adverse one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"
#include "brq_analysis/traffic/lm1_loads.hpp"

namespace brq_analysis::traffic {

struct EnLm1Placement {
  std::vector<double> weights;              // one per notional lane, as used
  std::vector<std::uint64_t> max_numbering; // per position: LM1 lane 1, 2, 3 placed there, or 0
  std::vector<std::uint64_t> min_numbering;
  double max = 0.0;
  double min = 0.0;
  double residual_max = 0.0;  // the residual area's part of max
  double residual_min = 0.0;  // and of min
};

namespace en_best_lane_assignment {

// One optional column per row.
using Assignment = std::vector<std::optional<std::size_t>>;

struct Best {
  double value = 0.0;
  Assignment assignment;
};

// Exhaustive search over partial one-to-one assignments of rows depth… to unused columns
// 0…columns−1, each row possibly unassigned, for the largest (`maximise`) or smallest sum. A
// candidate replaces the incumbent only when strictly better, so leaving a row unassigned beats a
// column of equal value and a lower column beats a higher one. Cost grows factorially with the
// column count. Each row holds at least `columns` entries; `used` one flag per column.
Best rec(const std::vector<std::vector<double>>& rows, std::size_t columns, std::size_t depth,
         std::vector<bool>& used, bool maximise);

}  // namespace en_best_lane_assignment

// LM1 lanes 1 … min(n, 3) each at its best position, the other positions under the other-lane
// density αqr·2.5·(lane width), the residual area added at the single most adverse position; a
// numbered lane is left out where it would not improve on the density. Weights default to 1.0
// each. TrafficError: weights not one per notional lane, class 3.
EnLm1Placement en_lm1_worst_placement(const InfluenceLine& il, const EnNotionalLanes& lanes,
                                      EurocodeClass traffic_class, const std::optional<std::vector<double>>& weights,
                                      std::uint64_t steps);

}  // namespace brq_analysis::traffic
