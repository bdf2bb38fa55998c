// Road vehicles built from axles and wheels, convoys of them, and their lowering to the common
// load pattern of points and segments.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/fascicule61/convoy_pattern.hpp"

namespace brq_analysis::traffic {

struct Axle {
  std::vector<std::pair<double, double>> wheels;  // (transverse position m, load kN)
  double offset = 0.0;                            // m along the vehicle
  friend bool operator==(const Axle&, const Axle&) = default;
};

struct Vehicle {
  std::string name;  // metadata only
  std::vector<Axle> axles;
  friend bool operator==(const Vehicle&, const Vehicle&) = default;
};

struct Convoy {
  std::vector<std::pair<double, Vehicle>> vehicles;  // (offset m, vehicle) in insertion order

  // `count` copies of `vehicle`, copy j at j·spacing; brq_model::OutOfMemory for a count too
  // large to hold.
  static Convoy repeated(const Vehicle& vehicle, std::uint64_t count, double spacing);

  // One point per axle with at least one wheel, in convoy then axle order, at vehicle offset +
  // axle offset, carrying the sum of its wheel loads; no segments. TrafficError (empty convoy)
  // when no point carries a load other than 0.
  fascicule61::ConvoyPattern to_pattern() const;
};

}  // namespace brq_analysis::traffic
