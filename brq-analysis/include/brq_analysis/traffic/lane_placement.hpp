// Transverse placement of lane loads on a carriageway: each lane's longitudinal extremes on an
// influence line, weighted per lane and combined into the governing maximum and minimum.
//
// For a lane with extremes (M, m) and weight w the adverse part for the maximum is
// max(w·M, w·m, 0) and for the minimum min(w·M, w·m, 0): a negative weight turns the lane's
// minimum into a contribution to the maximum, and a lane that can only relieve adds nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"
#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_analysis/traffic/lane_load.hpp"

namespace brq_analysis::traffic {

struct GoverningPlacement {
  std::vector<double> weights;                       // one per lane, as used
  std::vector<std::pair<double, double>> per_lane;   // (max, min) of each lane before weighting
  double max = 0.0;
  double min = 0.0;
};

enum class LaneMode : std::uint8_t {
  ConvoyLongitudinal,
  ConvoyFileCumul,
  ConvoyFileNumbering,
  ConvoyFrontAbreast,
  ConvoyDamier,
  DistributedLongitudinal,
  DistributedVoieCumul,
  DistributedDamier,
};

// Most lanes the lane-numbering mode assigns (its search is cubic in the lane count).
inline constexpr std::uint64_t kMaxNumberedLanes = 1000;

// The adverse parts of one weighted lane; NaN when either extreme is NaN.
double adverse_max(double weight, double lane_max, double lane_min);
double adverse_min(double weight, double lane_max, double lane_min);

// The same lane load on every lane, combined as worst_lane_placement_per_lane.
GoverningPlacement worst_lane_placement(const InfluenceLine& il, const Carriageway& carriageway,
                                        const LaneLoad& lane_load, const std::optional<std::vector<double>>& weights,
                                        std::uint64_t steps);

// Independent files: the sums of every lane's adverse parts, in lane order. Weights default to
// 1.0 each. TrafficError: a carriageway without lanes (lane placement), loads or weights not one
// per lane (weight length, with the supplied count first).
GoverningPlacement worst_lane_placement_per_lane(const InfluenceLine& il, const Carriageway& carriageway,
                                                 const std::vector<LaneLoad>& lane_loads,
                                                 const std::optional<std::vector<double>>& weights,
                                                 std::uint64_t steps);

// One lane load per lane combined by `mode`: the single worst lane (longitudinal modes, weights
// ignored), independent files (cumul modes), the best assignment of loads to lane positions
// (numbering; at most kMaxNumberedLanes lanes), or every lane's vehicles side by side at one
// longitudinal position (front abreast). The checkerboard modes need a 2-D load path and are
// refused. TrafficError as worst_lane_placement_per_lane, and the refusals above.
GoverningPlacement place_lanes(const InfluenceLine& il, const Carriageway& carriageway,
                               const std::vector<LaneLoad>& lane_loads, LaneMode mode,
                               const std::optional<std::vector<double>>& weights, std::uint64_t steps);

}  // namespace brq_analysis::traffic
