// EN 1991-2 Load Model 3: a special vehicle on its lane with the accompanying LM1 at its frequent
// value kept clear of the vehicle's footprint, and the carriageway placement around it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "brq_analysis/fascicule61/convoy_pattern.hpp"
#include "brq_analysis/influence/influence_line.hpp"
#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_analysis/traffic/lm1_loads.hpp"

namespace brq_analysis {

// (max, min) over the moving-load positions of the axles' effect plus q times the positive (for
// the max) or negative (for the min) area of the line outside the axle group's extent widened by
// c/2 on each side. Positions run on the worker pool and reduce in position order. (0, 0) without
// axles or samples; (NaN, NaN) when no position gives a number.
std::pair<double, double> lm3_with_lm1(const InfluenceLine& il, std::span<const Axle> axles, std::uint64_t steps,
                                       double clearance, double q_freq);

namespace traffic {

struct Lm3Placement {
  std::vector<std::pair<double, double>> per_lane;  // (max, min) before weighting
  std::vector<double> weights;                      // as used
  double max = 0.0;
  double min = 0.0;
  std::pair<double, double> vehicle{0.0, 0.0};      // the designated lane's term before weighting
};

// As lm3_with_lm1 for a whole pattern, segments included in the vehicle effect and in its
// footprint, on the calling thread. (0, 0) for an empty line or pattern; (NaN, NaN) when no
// position gives a number.
std::pair<double, double> lm3_vehicle_lane_extreme(const InfluenceLine& il, const fascicule61::ConvoyPattern& pattern,
                                                   std::uint64_t steps, double clearance, double acc_udl);

// The vehicle (in kN) on the one designated lane with that lane's frequent LM1 UDL around it,
// every other lane under its frequent LM1 (UDL × 0.4, tandem axles × 0.75), combined as
// independent files. TrafficError, in this order: no designated lane; a lane index beyond the
// carriageway; more than one designated lane; weights not one per lane; class 3.
Lm3Placement lm3_custom(const InfluenceLine& il, const Carriageway& carriageway,
                        const fascicule61::ConvoyPattern& pattern, const std::vector<std::uint64_t>& vs_lanes,
                        EurocodeClass traffic_class, const std::optional<std::vector<double>>& weights,
                        double clearance, std::uint64_t steps);

}  // namespace traffic

}  // namespace brq_analysis
