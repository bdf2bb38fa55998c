// The transverse combinations of lane effects selected by a lane mode.
#include "brq_analysis/traffic/lane_placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assignment_value.hpp"
#include "nan_extreme.hpp"
#include "brq_analysis/fascicule61/pattern_extreme.hpp"
#include "brq_analysis/traffic/traffic_error.hpp"

namespace brq_analysis::traffic {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A carriageway without lanes would report (0, 0), as if traffic had no effect.
void require_lanes(const Carriageway& carriageway, std::uint64_t most) {
  const std::uint64_t n = carriageway.lanes.size();
  if (n == 0 || n > most) throw TrafficError::lane_placement(most, carriageway.chargeable_width, n);
}

void require_one_load_per_lane(const Carriageway& carriageway, const std::vector<LaneLoad>& lane_loads) {
  if (lane_loads.size() != carriageway.lanes.size()) {
    throw TrafficError::weight_length(lane_loads.size(), carriageway.lanes.size());
  }
}

std::vector<double> weights_or_ones(const std::optional<std::vector<double>>& weights, std::size_t lanes) {
  if (!weights) return std::vector<double>(lanes, 1.0);
  TrafficError::check_weights(*weights, lanes);
  return *weights;
}

std::vector<std::pair<double, double>> per_lane_extremes(const InfluenceLine& il,
                                                         const std::vector<LaneLoad>& lane_loads,
                                                         std::uint64_t steps) {
  std::vector<std::pair<double, double>> extremes;
  extremes.reserve(lane_loads.size());
  for (const LaneLoad& load : lane_loads) extremes.push_back(load.worst_on(il, steps));
  return extremes;
}

// Σ adverse parts in lane order.
GoverningPlacement independent_files(const InfluenceLine& il, const std::vector<LaneLoad>& lane_loads,
                                     std::vector<double> weights, std::uint64_t steps) {
  GoverningPlacement result;
  result.per_lane = per_lane_extremes(il, lane_loads, steps);
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const auto [m_max, m_min] = result.per_lane[i];
    result.max += adverse_max(weights[i], m_max, m_min);
    result.min += adverse_min(weights[i], m_max, m_min);
  }
  result.weights = std::move(weights);
  return result;
}

GoverningPlacement single_worst_lane(const InfluenceLine& il, const std::vector<LaneLoad>& lane_loads,
                                     std::uint64_t steps) {
  GoverningPlacement result;
  result.weights.assign(lane_loads.size(), 1.0);
  result.per_lane = per_lane_extremes(il, lane_loads, steps);
  for (const auto& [m_max, m_min] : result.per_lane) {
    result.max = detail::larger_or_nan(result.max, m_max);
    result.min = detail::smaller_or_nan(result.min, m_min);
  }
  return result;
}

// Load j on position k, each load on at most one position and each position under at most one
// load; only the best sums are kept.
GoverningPlacement numbered_files(const InfluenceLine& il, const std::vector<LaneLoad>& lane_loads,
                                  std::vector<double> weights, std::uint64_t steps) {
  GoverningPlacement result;
  result.per_lane = per_lane_extremes(il, lane_loads, steps);
  const std::size_t n = weights.size();
  std::vector<std::vector<double>> gain_max(n, std::vector<double>(n)), gain_min(n, std::vector<double>(n));
  // A NaN gain would be left out of the search as if that lane could not matter.
  bool nan_max = false, nan_min = false;
  for (std::size_t j = 0; j < n; ++j) {
    const auto [m_max, m_min] = result.per_lane[j];
    for (std::size_t k = 0; k < n; ++k) {
      gain_max[j][k] = adverse_max(weights[k], m_max, m_min);
      gain_min[j][k] = adverse_min(weights[k], m_max, m_min);
      nan_max = nan_max || std::isnan(gain_max[j][k]);
      nan_min = nan_min || std::isnan(gain_min[j][k]);
    }
  }
  result.max = nan_max ? kNaN : detail::best_assignment_value(gain_max, true);
  result.min = nan_min ? kNaN : detail::best_assignment_value(gain_min, false);
  result.weights = std::move(weights);
  return result;
}

// Every lane's vehicles side by side: one pattern of weighted loads, and the weighted UDLs on the
// signed areas.
GoverningPlacement front_abreast(const InfluenceLine& il, const std::vector<LaneLoad>& lane_loads,
                                 std::vector<double> weights, std::uint64_t steps) {
  GoverningPlacement result;
  result.per_lane = per_lane_extremes(il, lane_loads, steps);
  fascicule61::ConvoyPattern combined;
  double udl = 0.0;
  for (std::size_t i = 0; i < lane_loads.size(); ++i) {
    const double w = weights[i];
    for (const brq_analysis::Axle& a : lane_loads[i].axles) combined.axles.emplace_back(a.first, w * a.second);
    for (const fascicule61::PatternSegment& s : lane_loads[i].segments) {
      combined.segments.push_back({s.start, s.length, w * s.total});
    }
    udl += w * lane_loads[i].udl;
  }
  std::pair<double, double> moving{0.0, 0.0};
  if (!combined.axles.empty() || !combined.segments.empty()) {
    moving = fascicule61::pattern_extreme(il, combined, steps);
  }
  const auto [positive, negative] = il.signed_integrals();
  result.max = moving.first + udl * positive;
  result.min = moving.second + udl * negative;
  result.weights = std::move(weights);
  return result;
}

}  // namespace

double adverse_max(double weight, double lane_max, double lane_min) {
  const double a = weight * lane_max, b = weight * lane_min;
  if (std::isnan(a) || std::isnan(b)) return kNaN;
  return std::max({a, b, 0.0});
}

double adverse_min(double weight, double lane_max, double lane_min) {
  const double a = weight * lane_max, b = weight * lane_min;
  if (std::isnan(a) || std::isnan(b)) return kNaN;
  return std::min({a, b, 0.0});
}

GoverningPlacement worst_lane_placement(const InfluenceLine& il, const Carriageway& carriageway,
                                        const LaneLoad& lane_load, const std::optional<std::vector<double>>& weights,
                                        std::uint64_t steps) {
  require_lanes(carriageway, Carriageway::max_lanes);
  return worst_lane_placement_per_lane(il, carriageway, std::vector<LaneLoad>(carriageway.lanes.size(), lane_load),
                                       weights, steps);
}

GoverningPlacement worst_lane_placement_per_lane(const InfluenceLine& il, const Carriageway& carriageway,
                                                 const std::vector<LaneLoad>& lane_loads,
                                                 const std::optional<std::vector<double>>& weights,
                                                 std::uint64_t steps) {
  require_lanes(carriageway, Carriageway::max_lanes);
  require_one_load_per_lane(carriageway, lane_loads);
  return independent_files(il, lane_loads, weights_or_ones(weights, carriageway.lanes.size()), steps);
}

GoverningPlacement place_lanes(const InfluenceLine& il, const Carriageway& carriageway,
                               const std::vector<LaneLoad>& lane_loads, LaneMode mode,
                               const std::optional<std::vector<double>>& weights, std::uint64_t steps) {
  require_lanes(carriageway, mode == LaneMode::ConvoyFileNumbering ? kMaxNumberedLanes : Carriageway::max_lanes);
  require_one_load_per_lane(carriageway, lane_loads);
  const std::size_t n = carriageway.lanes.size();
  switch (mode) {
    case LaneMode::ConvoyLongitudinal:
    case LaneMode::DistributedLongitudinal:
      return single_worst_lane(il, lane_loads, steps);
    case LaneMode::ConvoyFileCumul:
    case LaneMode::DistributedVoieCumul:
      return independent_files(il, lane_loads, weights_or_ones(weights, n), steps);
    case LaneMode::ConvoyFileNumbering:
      return numbered_files(il, lane_loads, weights_or_ones(weights, n), steps);
    case LaneMode::ConvoyFrontAbreast:
      return front_abreast(il, lane_loads, weights_or_ones(weights, n), steps);
    case LaneMode::ConvoyDamier:
      throw TrafficError::two_dimensional_lane_mode(
          "ConvoyDamier", "chargement en damier, GRILL/SPATIALE torsion study (legacy reference)");
    case LaneMode::DistributedDamier:
      break;
  }
  throw TrafficError::two_dimensional_lane_mode(
      "DistributedDamier", "chargement en damier de A(l), GRILL/SPATIALE torsion (legacy reference)");
}

}  // namespace brq_analysis::traffic
