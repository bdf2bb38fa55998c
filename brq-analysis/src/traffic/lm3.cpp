// LM3 special vehicles with the accompanying frequent LM1 (EN 1991-2 Annex A).
#include "brq_analysis/traffic/lm3.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_analysis/fascicule61/il_prefix.hpp"
#include "brq_analysis/traffic/lane_placement.hpp"
#include "brq_analysis/traffic/traffic_error.hpp"
#include "brq_model/interrupt.hpp"
#include "influence/influence_extreme.hpp"

namespace brq_analysis {

namespace {

constexpr std::uint64_t kPositionsPerTask = 256;
// Frequent values of LM1 (EN 1990 Table A2.1: ψ1 = 0.4 for the UDL, 0.75 for the tandems).
constexpr double kFrequentUdl = 0.4;
constexpr double kFrequentTandem = 0.75;

std::size_t sample_count(const InfluenceLine& il) { return std::min(il.x.size(), il.values.size()); }

// The extent of a load group about its reference point: the sweep's extent always holds the point
// itself, the footprint only the loads, so that the accompanying load does not depend on where the
// caller put the reference. NaN offsets widen neither.
struct Extent {
  double front = 0.0;  // e_max
  double rear = 0.0;   // e_min
  double foot_front = -std::numeric_limits<double>::infinity();
  double foot_rear = std::numeric_limits<double>::infinity();
  void add(double lo, double hi) {
    front = std::fmax(front, hi);
    rear = std::fmin(rear, lo);
    foot_front = std::fmax(foot_front, hi);
    foot_rear = std::fmin(foot_rear, lo);
  }
};

// The reference positions: the group's front at the first abscissa to its rear at the last one,
// in max(steps, 1) intervals, spaced as the moving-load sweep spaces them.
struct Positions {
  double first = 0.0;
  double range = 0.0;
  std::uint64_t intervals = 1;
  Positions(const InfluenceLine& il, const Extent& e, std::uint64_t steps)
      : first(il.x[0] - e.front),
        range((il.x[sample_count(il) - 1] - e.rear) - first),
        intervals(std::clamp<std::uint64_t>(steps, 1, detail::kMaxSweepSteps)) {}
  double at(std::uint64_t j) const { return first + static_cast<double>(j) * range / static_cast<double>(intervals); }
};

// The (max, min) candidates of one reference position r: the pattern's effect plus the
// accompanying UDL q on the line's positive, resp. negative, areas outside the pattern's footprint
// widened by `half` on each side.
std::pair<double, double> candidates_at(const IlPrefix& prefix, std::span<const Axle> axles,
                                        std::span<const fascicule61::PatternSegment> segments, const Extent& extent,
                                        double half, double q, double r) {
  const InfluenceLine& il = prefix.il;
  double v = 0.0;
  for (const Axle& a : axles) v += a.second * il.il_at(r + a.first);
  for (const fascicule61::PatternSegment& s : segments) {
    if (!(s.length > 0.0)) continue;
    const double a = r + s.start, b = r + s.start + s.length;
    if (a < b) v += (s.total / s.length) * (prefix.prefix_at(b).total - prefix.prefix_at(a).total);
  }
  const auto [p_out, n_out] = prefix.signed_integrals_excluding(r + extent.foot_rear - half, r + extent.foot_front + half);
  return {v + q * p_out, v + q * n_out};
}

}  // namespace

std::pair<double, double> lm3_with_lm1(const InfluenceLine& il, std::span<const Axle> axles, std::uint64_t steps,
                                       double clearance, double q_freq) {
  if (axles.empty() || sample_count(il) == 0) return {0.0, 0.0};
  Extent extent;
  for (const Axle& a : axles) extent.add(a.first, a.first);
  const Positions positions(il, extent, steps);
  const IlPrefix prefix(il);
  const double half = clearance / 2.0;
  // Each position gives a candidate for the maximum and one for the minimum.
  struct Both {
    detail::Extreme max, min;
    void merge(const Both& later) {
      max.merge(later.max);
      min.merge(later.min);
    }
  };
  // Each position evaluates every axle and the line's areas outside the footprint.
  const Both both = detail::fold_over_positions<Both>(positions.intervals + 1, kPositionsPerTask, axles.size() + 1,
                                                      [&](Both& acc, std::uint64_t j) {
    const auto [hi, lo] = candidates_at(prefix, axles, {}, extent, half, q_freq, positions.at(j));
    acc.max.add(hi);
    acc.min.add(lo);
  });
  const double best_max = both.max.result().first, best_min = both.min.result().second;
  return {best_max, best_min};
}

namespace traffic {

std::pair<double, double> lm3_vehicle_lane_extreme(const InfluenceLine& il, const fascicule61::ConvoyPattern& pattern,
                                                   std::uint64_t steps, double clearance, double acc_udl) {
  if (sample_count(il) == 0 || (pattern.axles.empty() && pattern.segments.empty())) return {0.0, 0.0};
  Extent extent;
  for (const brq_analysis::Axle& a : pattern.axles) extent.add(a.first, a.first);
  for (const fascicule61::PatternSegment& s : pattern.segments) extent.add(s.start, s.start + s.length);
  const Positions positions(il, extent, steps);
  const IlPrefix prefix(il);
  const double half = clearance / 2.0;
  detail::Extreme best_max, best_min;
  brq_model::InterruptPoll poll = detail::sweep_poll(pattern.axles.size() + pattern.segments.size() + 1);
  for (std::uint64_t j = 0; j <= positions.intervals; ++j) {
    poll.tick();
    const auto [hi, lo] =
        candidates_at(prefix, pattern.axles, pattern.segments, extent, half, acc_udl, positions.at(j));
    best_max.add(hi);
    best_min.add(lo);
  }
  return {best_max.result().first, best_min.result().second};
}

Lm3Placement lm3_custom(const InfluenceLine& il, const Carriageway& carriageway,
                        const fascicule61::ConvoyPattern& pattern, const std::vector<std::uint64_t>& vs_lanes,
                        EurocodeClass traffic_class, const std::optional<std::vector<double>>& weights,
                        double clearance, std::uint64_t steps) {
  const std::uint64_t n = carriageway.lanes.size();
  if (vs_lanes.empty()) {
    throw TrafficError::no_held_data("EN 1991-2 LM3",
                                     "at least one designated VS lane (vs_lanes is empty); the special vehicle must "
                                     "run on a named carriageway lane");
  }
  for (const std::uint64_t lane : vs_lanes) {
    if (lane >= n) throw TrafficError::lane_count(carriageway.chargeable_width, n, lane + 1);
  }
  if (vs_lanes.size() > 1) throw TrafficError::lm3_lanes(vs_lanes.size());
  if (weights) TrafficError::check_weights(*weights, n);

  std::vector<double> widths;
  for (const Lane& lane : carriageway.lanes) widths.push_back(lane.width);
  std::vector<LaneLoad> frequent = lm1_lane_loads(traffic_class, widths, carriageway.chargeable_width);
  for (LaneLoad& load : frequent) {
    load.udl *= kFrequentUdl;
    for (brq_analysis::Axle& a : load.axles) a.second *= kFrequentTandem;
  }
  const auto v = static_cast<std::size_t>(vs_lanes.front());

  Lm3Placement result;
  result.weights = weights ? *weights : std::vector<double>(n, 1.0);
  result.vehicle = lm3_vehicle_lane_extreme(il, pattern, steps, clearance, std::max(0.0, frequent[v].udl));
  for (std::size_t i = 0; i < frequent.size(); ++i) {
    result.per_lane.push_back(i == v ? result.vehicle : frequent[i].worst_on(il, steps));
    const auto [m_max, m_min] = result.per_lane.back();
    result.max += adverse_max(result.weights[i], m_max, m_min);
    result.min += adverse_min(result.weights[i], m_max, m_min);
  }
  return result;
}

}  // namespace traffic

}  // namespace brq_analysis
