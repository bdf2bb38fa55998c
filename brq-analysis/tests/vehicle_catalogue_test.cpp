// The fixed vehicle geometries: Bc trucks, the exceptional convoys and the special-vehicle library.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "brq_analysis/fascicule61/catalogue.hpp"
#include "brq_analysis/traffic/special_vehicle.hpp"

namespace {

using namespace brq_analysis::fascicule61;
using brq_analysis::traffic::SpecialVehicle;

// Tests the fixed convoy patterns: bc_convoy for two trucks at a requested gap, and the
// SpecialVehicle library's totals, axle and segment counts and load scaling. A ConvoyPattern holds
// axles as (offset, load) pairs plus distributed segments with a total, and offsets and total_load
// flatten these for comparison.
std::vector<double> offsets(const ConvoyPattern& p) {
  std::vector<double> out;
  for (const auto& a : p.axles) out.push_back(a.first);
  return out;
}

// Adds axle loads and segment totals, so patterns that mix both compare by one number.
double total_load(const ConvoyPattern& p) {
  double t = 0.0;
  for (const auto& a : p.axles) t += a.second;
  for (const auto& s : p.segments) t += s.total;
  return t;
}

TEST(BcConvoy, SecondTruckNeverCloserThanItsFootprint) {
  struct Case { double d; std::vector<double> offsets; };
  // The first truck's axles sit at 0, 4.5 and 6, and the second truck follows at the closest gap,
  // 10.5.
  const std::vector<double> closest = {0.0, 4.5, 6.0, 10.5, 15.0, 16.5};
  // A gap below 10.5, or NaN, falls back to 10.5; a gap of 12 shifts the second truck's axles by
  // 1.5.
  const Case cases[] = {
      {10.5, closest},
      {8.0, closest},
      {std::numeric_limits<double>::quiet_NaN(), closest},
      {12.0, {0.0, 4.5, 6.0, 12.0, 16.5, 18.0}},
  };
  for (const Case& c : cases) {
    const ConvoyPattern p = bc_convoy(c.d);
    EXPECT_EQ(offsets(p), c.offsets) << c.d;
    EXPECT_TRUE(p.segments.empty());
    EXPECT_EQ(total_load(p), 60.0);
    EXPECT_EQ(p.axles[3].second, 6.0);
  }
}

TEST(SpecialVehicleLibrary, TotalsAndSources) {
  struct Case { SpecialVehicle v; double total; std::size_t axles, segments; };
  const Case cases[] = {
      {SpecialVehicle::C1, 94.0, 3, 1},   {SpecialVehicle::C2, 120.0, 3, 1},
      {SpecialVehicle::D2F1, 245.0, 0, 1}, {SpecialVehicle::D3F1, 250.0, 0, 1},
      {SpecialVehicle::D3F2, 250.0, 0, 2}, {SpecialVehicle::E2F1, 350.0, 0, 1},
      {SpecialVehicle::E3F1, 400.0, 0, 1}, {SpecialVehicle::E3F2, 376.0, 0, 2},
      {SpecialVehicle::VS_48_GRUE, 96.0, 4, 0},
  };
  for (const Case& c : cases) {
    const ConvoyPattern p = SpecialVehicle::pattern(c.v);
    EXPECT_NEAR(total_load(p), c.total, 1e-12) << int(c.v.value);
    EXPECT_EQ(p.axles.size(), c.axles) << int(c.v.value);
    EXPECT_EQ(p.segments.size(), c.segments) << int(c.v.value);
  }
  // The library's patterns must equal the catalogue's cv_ functions exactly.
  EXPECT_EQ(SpecialVehicle::pattern(SpecialVehicle::C1), cv_c1());
  EXPECT_EQ(SpecialVehicle::pattern(SpecialVehicle::C2), cv_c2());
  EXPECT_EQ(SpecialVehicle::pattern(SpecialVehicle::D3F2), cv_d3f2());
  EXPECT_EQ(SpecialVehicle::pattern(SpecialVehicle::E3F2), cv_e3f2());
  // The vehicle handle fits in one byte.
  EXPECT_EQ(sizeof(SpecialVehicle), 1u);
}

TEST(SpecialVehicleLibrary, KilonewtonsScaleLoadsOnly) {
  // pattern_kn multiplies each load by 9.81 and leaves offsets and segment positions unchanged.
  const ConvoyPattern kn = SpecialVehicle::pattern_kn(SpecialVehicle::C1);
  const std::vector<std::pair<double, double>> axles = {{0.0, 6.0 * 9.81}, {2.75, 12.0 * 9.81}, {4.1, 12.0 * 9.81}};
  EXPECT_EQ(kn.axles, axles);
  ASSERT_EQ(kn.segments.size(), 1u);
  EXPECT_EQ(kn.segments[0], (PatternSegment{8.325, 7.75, 64.0 * 9.81}));
}

}  // namespace
