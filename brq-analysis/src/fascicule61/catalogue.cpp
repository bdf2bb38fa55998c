// The fixed Fascicule 61 geometries; each call returns a fresh pattern.
#include "brq_analysis/fascicule61/catalogue.hpp"

#include <cmath>

namespace brq_analysis::fascicule61 {

ConvoyPattern cv_c1() { return {{{0.0, 6.0}, {2.75, 12.0}, {4.1, 12.0}}, {{8.325, 7.75, 64.0}}}; }
ConvoyPattern cv_c2() { return {{{0.0, 7.0}, {2.75, 12.75}, {4.1, 12.75}}, {{6.825, 7.75, 87.5}}}; }
ConvoyPattern cv_d3f1() { return {{}, {{0.0, 17.05, 250.0}}}; }
ConvoyPattern cv_d3f2() { return {{}, {{0.0, 9.3, 125.0}, {24.0, 9.3, 125.0}}}; }
ConvoyPattern cv_e2f1() { return {{}, {{0.0, 31.0, 350.0}}}; }
ConvoyPattern cv_e3f1() { return {{}, {{0.0, 26.35, 400.0}}}; }
ConvoyPattern cv_e3f2() { return {{}, {{0.0, 12.4, 188.0}, {24.0, 12.4, 188.0}}}; }

ConvoyPattern bc_convoy(double front_axle_distance) {
  constexpr double kFootprint = 10.5;  // m, one Bc truck: the second cannot come closer
  const double g = std::isnan(front_axle_distance) ? kFootprint : std::fmax(front_axle_distance, kFootprint);
  // Each truck: a 6 t front axle and two 12 t rear axles 1.5 m apart.
  return {{{0.0, 6.0}, {4.5, 12.0}, {6.0, 12.0}, {g, 6.0}, {g + 4.5, 12.0}, {g + 6.0, 12.0}}, {}};
}

}  // namespace brq_analysis::fascicule61
