// The common load form of every road and rail model: point axles and uniformly loaded segments,
// placed relative to one reference point of the vehicle or train.
#pragma once

#include <vector>

#include "brq_analysis/influence/influence_line.hpp"

namespace brq_analysis::fascicule61 {

// A uniform load `total` spread over [start, start + length] from the reference point (m). A
// segment whose length is not > 0 carries nothing.
struct PatternSegment {
  double start = 0.0;
  double length = 0.0;
  double total = 0.0;
  friend bool operator==(const PatternSegment&, const PatternSegment&) = default;
};

// Loads in the producer's unit: tonnes for the Fascicule 61 catalogue, kN for the EN models.
struct ConvoyPattern {
  std::vector<Axle> axles;  // (offset m, load), offsets may be negative
  std::vector<PatternSegment> segments;
  friend bool operator==(const ConvoyPattern&, const ConvoyPattern&) = default;
};

}  // namespace brq_analysis::fascicule61
