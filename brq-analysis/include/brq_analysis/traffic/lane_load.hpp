// The load of one traffic lane on a longitudinal influence line: a moving group of axles and
// loaded segments plus a uniform line load on the sign-matched zones.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "brq_analysis/fascicule61/convoy_pattern.hpp"
#include "brq_analysis/influence/influence_line.hpp"

namespace brq_analysis::traffic {

struct LaneLoad {
  std::vector<brq_analysis::Axle> axles;               // (offset m, load kN)
  std::vector<fascicule61::PatternSegment> segments;   // (start m, length m, total kN)
  double udl = 0.0;                                    // kN/m

  // (udl·P + moving max, udl·N + moving min), (P, N) the line's positive and negative areas: the
  // uniform load covers the whole zone of each sign, independently of the moving group, which
  // contributes (0, 0) when the lane has neither axles nor segments. The sign of udl is not checked.
  std::pair<double, double> worst_on(const InfluenceLine& il, std::uint64_t steps) const;

  friend bool operator==(const LaneLoad&, const LaneLoad&) = default;
};

}  // namespace brq_analysis::traffic
