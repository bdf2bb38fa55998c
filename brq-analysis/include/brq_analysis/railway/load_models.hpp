// EN 1991-2 railway load models as convoy patterns: LM71 and its most adverse placement on an
// influence line, the HSLM-A universal trains and the HSLM-B chart. kN, m.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "brq_analysis/fascicule61/convoy_pattern.hpp"
#include "brq_analysis/influence/influence_line.hpp"

namespace brq_analysis::railway {

// Throws RailwayError unless α is exactly one of the eight classification factors.
void check_alpha(double alpha);

// Four 250α kN axles 1.6 m apart and two 80α kN/m tails of `tail_length` starting 0.8 m outside
// the end axles. α must be one of the eight classification factors exactly. Throws RailwayError:
// the classification factor, then a tail length that is not finite or not > 0.
fascicule61::ConvoyPattern lm71_pattern(double alpha, double tail_length);

// (max, min) of LM71 on the line: the axle group swept in max(steps, 1) intervals from its last
// axle at the first abscissa to its first axle at the last one, relieving axles left out of each
// extreme, the uniform load on the sign-matched zones outside the group widened by 0.8 m each
// side. Throws RailwayError for α (before anything else); (0, 0) on an empty line.
std::pair<double, double> lm71_extreme(const InfluenceLine& il, std::uint64_t steps, double alpha);

// HSLM-A train A(index + 1), index 0 … 9 (the caller guarantees the range): axles only.
fascicule61::ConvoyPattern hslm_a(std::size_t index);

struct HslmB {
  std::uint64_t n = 0;  // number of point forces
  double d = 0.0;       // their spacing, m
  friend bool operator==(const HslmB&, const HslmB&) = default;
};

// The HSLM-B chart row nearest to the span (ties: the smaller span). Throws RailwayError unless
// 1 ≤ span < 7 m.
HslmB hslm_b_nd(double span);

}  // namespace brq_analysis::railway
