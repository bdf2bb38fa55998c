// EN 1991-2 Load Model 1: the held adjustment factors, the per-lane tandem and uniform loads, and
// the notional-lane division with its residual area.
#pragma once

#include <cstdint>
#include <vector>

#include "brq_analysis/traffic/lane_load.hpp"

namespace brq_analysis::traffic {

// EN traffic classes 1 … 6 as 0 … 5. Class 3 has no held factors.
enum class EurocodeClass : std::uint8_t { Class1 = 0, Class2, Class3, Class4, Class5, Class6 };

struct EurocodeAlpha {
  double alpha_q1_tandem = 0.0;  // αQ1, tandem of lane 1
  double alpha_qi_tandem = 0.0;  // αQi, tandems of lanes 2 and 3
  double alpha_q1_udl = 0.0;     // αq1, UDL of lane 1
  double alpha_qi_udl = 0.0;     // αqi, UDL of the other lanes
  double alpha_qr_udl = 0.0;     // αqr, UDL of the residual area
  double beta_q = 0.0;           // βQ, the LM2 axle factor
  friend bool operator==(const EurocodeAlpha&, const EurocodeAlpha&) = default;

  // The held factors of a class; TrafficError (no held data) for class 3.
  static EurocodeAlpha of(EurocodeClass traffic_class);
};

// The notional lanes of an EN roulable width.
struct EnNotionalLanes {
  double roulable_width = 0.0;  // m
  std::uint64_t count = 0;
  double lane_width = 0.0;      // m
  double residual_width = 0.0;  // m

  // Table 4.1 division: below 5.4 m one 3 m lane, from 5.4 to 6 m two lanes of w/2, from 6 m
  // floor(w/3) lanes of 3 m; the rest is the residual area. TrafficError (roulable width) when w
  // is not finite or below 3 m, TrafficError (lane placement) beyond Carriageway::max_lanes lanes.
  static EnNotionalLanes divide(double roulable_width);
};

struct EnLm1Loads {
  std::vector<LaneLoad> lanes;  // index 0 = lane 1, the heaviest
  LaneLoad residual;            // the residual area's UDL only
};

// One lane load per width: tandems of αQ1·300, αQi·200, αQi·100 kN on lanes 1 to 3 (two axles
// 1.2 m apart, none when the axle load is 0), UDL w·c·αq1·9 on lane 1 and w·c·αqi·2.5 beyond.
// Only the first four factors are read.
std::vector<LaneLoad> lm1_lane_loads_from_alphas(const EurocodeAlpha& alphas, const std::vector<double>& lane_widths,
                                                 double udl_density_correction);

// With the class's factors and, for classes 4 to 6, the density correction 3·n/w (1 when w ≤ 0).
std::vector<LaneLoad> lm1_lane_loads(EurocodeClass traffic_class, const std::vector<double>& lane_widths,
                                     double chargeable_width);

// The notional lanes with no density correction, and the residual UDL αqr·2.5·(residual width).
EnLm1Loads en_lm1_loads(const EnNotionalLanes& lanes, EurocodeClass traffic_class);

}  // namespace brq_analysis::traffic
