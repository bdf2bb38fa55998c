// The worst effect of one lane load on a longitudinal influence line.
#include "brq_analysis/traffic/lane_load.hpp"

#include "brq_analysis/fascicule61/pattern_extreme.hpp"

namespace brq_analysis::traffic {

std::pair<double, double> LaneLoad::worst_on(const InfluenceLine& il, std::uint64_t steps) const {
  const auto [positive, negative] = il.signed_integrals();
  std::pair<double, double> moving{0.0, 0.0};
  if (!axles.empty() || !segments.empty()) {
    moving = fascicule61::pattern_extreme(il, fascicule61::ConvoyPattern{axles, segments}, steps);
  }
  return {udl * positive + moving.first, udl * negative + moving.second};
}

}  // namespace brq_analysis::traffic
