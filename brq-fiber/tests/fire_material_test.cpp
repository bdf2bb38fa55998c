// Concrete fire material: Table 3.1 lookups, thermal strain, conductivity, density, specific heat.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "brq_fiber/material/fire_material.hpp"
#include "expect_failures.hpp"

namespace brq_fiber::material {
namespace {

// Siliceous concrete at 1.5 % moisture with 20 °C density 2400, modulus 30e9 and strength 30e6;
// conductivity on the lower curve.
const FireMaterial kSiliceous{false, 1.5, 2400.0, 30e9, 30e6, false};

// Tables interpolate linearly and clamp at both ends: 150 sits midway between the 100 and 200
// rows; NaN passes through.
TEST(FireMaterial, TableLookupsAndClamping) {
  struct Case {
    double theta, kc_sil, kc_cal, eps_c1, eps_cu1;
  };
  const Case cases[] = {
      {10.0, 1.0, 1.0, 0.0025, 0.02},        // below the grid: the 20 °C values
      {20.0, 1.0, 1.0, 0.0025, 0.02},
      {150.0, 0.975, 0.985, 0.00475, 0.02375},
      {500.0, 0.60, 0.74, 0.015, 0.0325},    // on a grid point
      {1100.0, 0.01, 0.02, 0.025, 0.0475},
      {1200.0, 0.0, 0.0, 0.025, 0.0475},
      {1250.0, 0.0, 0.0, 0.025, 0.0475},
      {5000.0, 0.0, 0.0, 0.025, 0.0475},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theta);
    EXPECT_NEAR(kc(false, c.theta), c.kc_sil, 1e-15);
    EXPECT_NEAR(kc(true, c.theta), c.kc_cal, 1e-15);
    EXPECT_NEAR(kSiliceous.eps_c1(c.theta), c.eps_c1, 1e-15);
    EXPECT_NEAR(kSiliceous.eps_cu1(c.theta), c.eps_cu1, 1e-15);
  }
  EXPECT_EQ(kSiliceous.e_modulus(20.0), 30e9);
  EXPECT_EQ(kSiliceous.fc(20.0), 30e6);
  EXPECT_EQ(kSiliceous.e_modulus(1300.0), 0.0);
  // Modulus follows kc scaled by the ratio of the 20 °C peak strain to the current one: 30e9 ×
  // 0.75 × 0.0025/0.01.
  EXPECT_NEAR(kSiliceous.e_modulus(400.0), 30e9 * 0.75 * 0.0025 / 0.01, 1e-3);
  EXPECT_TRUE(std::isnan(kc(false, std::numeric_limits<double>::quiet_NaN())));
}

// The polynomial holds up to 805 °C (calcareous) or 700 °C (siliceous), then drops to a constant
// plateau of 0.012 or 0.014, slightly below the polynomial's last value; temperatures below 20 °C
// use the 20 °C strain.
TEST(FireMaterial, ThermalStrainJumpsToItsPlateau) {
  FireMaterial calcareous = kSiliceous;
  calcareous.calcareous = true;
  EXPECT_NEAR(calcareous.thermal_strain(805.0), -1.2e-4 + 6e-6 * 805 + 1.4e-11 * 805 * 805 * 805, 1e-18);
  EXPECT_NEAR(calcareous.thermal_strain(805.0), 0.012013, 1e-6);
  EXPECT_EQ(calcareous.thermal_strain(806.0), 0.012);
  EXPECT_NEAR(kSiliceous.thermal_strain(700.0), 0.014009, 1e-6);
  EXPECT_EQ(kSiliceous.thermal_strain(701.0), 0.014);
  EXPECT_EQ(kSiliceous.thermal_strain(0.0), kSiliceous.thermal_strain(20.0));
}

TEST(FireMaterial, ConductivityAndDensity) {
  EXPECT_NEAR(kSiliceous.conductivity(20.0), 1.333028, 1e-15);
  EXPECT_NEAR(kSiliceous.conductivity(500.0), 0.8225, 1e-15);
  EXPECT_NEAR(kSiliceous.conductivity(1200.0), 0.5488, 1e-15);
  EXPECT_NEAR(kSiliceous.conductivity(-50.0), 1.333028, 1e-15);
  FireMaterial upper = kSiliceous;
  upper.upper_conductivity = true;
  // At 20 °C the upper curve gives 2 − 0.2451·0.2 + 0.0107·0.04.
  EXPECT_NEAR(upper.conductivity(20.0), 2.0 - 0.04902 + 0.000428, 1e-15);
  const double ratios[][2] = {{115, 1.0}, {200, 0.98}, {400, 0.95}, {1200, 0.88}, {2000, 0.88}};
  for (const auto& r : ratios) EXPECT_NEAR(kSiliceous.density(r[0]) / 2400.0, r[1], 1e-15) << r[0];
}

// With 1.5 % moisture the peak of 1470 spans 110–115 °C and falls linearly to 1000 at 200, e.g.
// 1235 at 157.5; without moisture, 110 °C interpolates 900→1000 to 910; 3 % raises the peak to
// 2020.
TEST(FireMaterial, SpecificHeatWithTheMoisturePeak) {
  const auto cp = [](double u, double theta) {
    FireMaterial m = kSiliceous;
    m.moisture_pct = u;
    return m.specific_heat(theta);
  };
  const double cases[][3] = {
      {1.5, 100, 900},   {1.5, 110, 1470}, {1.5, 115, 1470}, {1.5, 157.5, 1235}, {1.5, 200, 1000},
      {1.5, 400, 1100},  {1.5, 900, 1100}, {0.0, 150, 950},  {0.0, 110, 910},    {3.0, 110, 2020},
      {1.5, 300, 1050},
  };
  for (const auto& c : cases) EXPECT_NEAR(cp(c[0], c[1]), c[2], 1e-12) << c[0] << " % at " << c[1];
  // Moisture outside 0–3 % or NaN is refused as a std::logic_error.
  testing::expect_failures<std::logic_error>({
      {"EN 1992-1-2 §3.3.2(2) defines c_p.peak only for moisture contents 0–3 % (got 4 %)", [&] { cp(4.0, 20.0); }},
      {"EN 1992-1-2 §3.3.2(2) defines c_p.peak only for moisture contents 0–3 % (got NaN %)",
       [&] { cp(std::numeric_limits<double>::quiet_NaN(), 20.0); }},
  });
}

}  // namespace
}  // namespace brq_fiber::material
