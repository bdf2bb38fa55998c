// EN 1991-2 Load Model 1 loads per lane (§4.3.2, Table 4.2) and the notional lanes (Table 4.1).
#include "brq_analysis/traffic/lm1_loads.hpp"

#include <cmath>

#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_analysis/traffic/traffic_error.hpp"

namespace brq_analysis::traffic {

namespace {

constexpr double kNotionalLaneWidth = 3.0;  // m
constexpr double kTandemSpacing = 1.2;      // m between the two axles of a tandem
constexpr double kLane1Density = 9.0;       // kN/m², lane 1
constexpr double kOtherDensity = 2.5;       // kN/m², other lanes and the residual area
// Characteristic tandem axle loads of lanes 1, 2, 3 (kN); none beyond.
constexpr double kTandemAxle[3] = {300.0, 200.0, 100.0};

LaneLoad lane_load(double axle, double udl) {
  LaneLoad load;
  if (axle != 0.0) load.axles = {{0.0, axle}, {kTandemSpacing, axle}};
  load.udl = udl;
  return load;
}

}  // namespace

EurocodeAlpha EurocodeAlpha::of(EurocodeClass traffic_class) {
  switch (traffic_class) {
    case EurocodeClass::Class1:
      return {1.0, 1.0, 1.0, 1.2, 1.2, 0.8};
    case EurocodeClass::Class2:
      return {0.9, 0.8, 0.7, 1.0, 1.0, 0.8};
    case EurocodeClass::Class3:
      break;
    case EurocodeClass::Class4:
      return {0.32, 0.48, 0.58, 2.09, 2.09, 0.56};
    case EurocodeClass::Class5:
      return {0.2, 0.3, 0.36, 1.3, 1.3, 0.36};
    case EurocodeClass::Class6:
      return {0.06, 0.09, 0.21, 0.76, 0.76, 0.15};
  }
  throw TrafficError::lm1_class_3();
}

EnNotionalLanes EnNotionalLanes::divide(double w) {
  if (!std::isfinite(w) || w < kNotionalLaneWidth) throw TrafficError::roulable_width(w, kNotionalLaneWidth);
  EnNotionalLanes lanes;
  lanes.roulable_width = w;
  if (w < 5.4) {
    lanes.count = 1;
    lanes.lane_width = kNotionalLaneWidth;
  } else if (w < 6.0) {
    lanes.count = 2;
    lanes.lane_width = w / 2.0;
  } else {
    // The count must fit before it is converted to an integer.
    const double count = std::floor(w / kNotionalLaneWidth);
    if (count > static_cast<double>(Carriageway::max_lanes)) {
      throw TrafficError::lane_placement(Carriageway::max_lanes, w, static_cast<std::uint64_t>(std::fmin(count, 1e19)));
    }
    lanes.count = static_cast<std::uint64_t>(count);
    lanes.lane_width = kNotionalLaneWidth;
  }
  lanes.residual_width = (w >= 5.4 && w < 6.0) ? 0.0 : w - static_cast<double>(lanes.count) * lanes.lane_width;
  return lanes;
}

std::vector<LaneLoad> lm1_lane_loads_from_alphas(const EurocodeAlpha& a, const std::vector<double>& widths,
                                                 double c) {
  std::vector<LaneLoad> loads;
  loads.reserve(widths.size());
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const double tandem = i < 3 ? kTandemAxle[i] : 0.0;
    if (i == 0) {
      loads.push_back(lane_load(a.alpha_q1_tandem * tandem, widths[i] * c * a.alpha_q1_udl * kLane1Density));
    } else {
      loads.push_back(lane_load(a.alpha_qi_tandem * tandem, widths[i] * c * a.alpha_qi_udl * kOtherDensity));
    }
  }
  return loads;
}

std::vector<LaneLoad> lm1_lane_loads(EurocodeClass traffic_class, const std::vector<double>& widths, double w) {
  const EurocodeAlpha alphas = EurocodeAlpha::of(traffic_class);
  const bool corrected = traffic_class == EurocodeClass::Class4 || traffic_class == EurocodeClass::Class5 ||
                         traffic_class == EurocodeClass::Class6;
  const double c = corrected && w > 0.0 ? 3.0 * static_cast<double>(widths.size()) / w : 1.0;
  return lm1_lane_loads_from_alphas(alphas, widths, c);
}

EnLm1Loads en_lm1_loads(const EnNotionalLanes& lanes, EurocodeClass traffic_class) {
  const EurocodeAlpha alphas = EurocodeAlpha::of(traffic_class);
  EnLm1Loads loads;
  loads.lanes = lm1_lane_loads_from_alphas(
      alphas, std::vector<double>(static_cast<std::size_t>(lanes.count), lanes.lane_width), 1.0);
  loads.residual.udl = alphas.alpha_qr_udl * kOtherDensity * lanes.residual_width;
  return loads;
}

}  // namespace brq_analysis::traffic
