// The special-vehicle library used with EN 1991-2 LM3: the Fascicule 61 exceptional convoys, the
// D2F1 type and the four-axle crane vehicle.
#pragma once

#include <cstdint>

#include "brq_analysis/fascicule61/convoy_pattern.hpp"

namespace brq_analysis::traffic {

struct SpecialVehicle {
  enum Value : std::uint8_t { C1, C2, D2F1, D3F1, D3F2, E2F1, E3F1, E3F2, VS_48_GRUE };
  Value value = C1;

  // Implicit, so that SpecialVehicle::C1 is a vehicle.
  constexpr SpecialVehicle(Value v) : value(v) {}
  friend bool operator==(SpecialVehicle, SpecialVehicle) = default;

  // The vehicle's geometry with its loads in tonnes.
  static fascicule61::ConvoyPattern pattern(SpecialVehicle vehicle);
  // The same geometry with every axle load and segment total in kN (× 9.81).
  static fascicule61::ConvoyPattern pattern_kn(SpecialVehicle vehicle);
};

}  // namespace brq_analysis::traffic
