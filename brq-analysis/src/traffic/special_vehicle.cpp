// The special-vehicle library: the catalogue rows, and their conversion from tonnes to kN.
#include "brq_analysis/traffic/special_vehicle.hpp"

#include "brq_analysis/fascicule61/catalogue.hpp"

namespace brq_analysis::traffic {

using fascicule61::ConvoyPattern;

ConvoyPattern SpecialVehicle::pattern(SpecialVehicle vehicle) {
  switch (vehicle.value) {
    case C1: return fascicule61::cv_c1();
    case C2: return fascicule61::cv_c2();
    case D2F1: return {{}, {{0.0, 21.7, 245.0}}};
    case D3F1: return fascicule61::cv_d3f1();
    case D3F2: return fascicule61::cv_d3f2();
    case E2F1: return fascicule61::cv_e2f1();
    case E3F1: return fascicule61::cv_e3f1();
    case E3F2: return fascicule61::cv_e3f2();
    case VS_48_GRUE: return {{{0.0, 24.0}, {1.65, 24.0}, {3.68, 24.0}, {5.33, 24.0}}, {}};
  }
  return {};
}

ConvoyPattern SpecialVehicle::pattern_kn(SpecialVehicle vehicle) {
  constexpr double kGravity = 9.81;  // kN per tonne, as the catalogue's reference uses
  ConvoyPattern p = pattern(vehicle);
  for (auto& axle : p.axles) axle.second *= kGravity;
  for (auto& s : p.segments) s.total *= kGravity;
  return p;
}

}  // namespace brq_analysis::traffic
