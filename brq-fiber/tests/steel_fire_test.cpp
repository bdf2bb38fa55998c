// Heated steel: reduction-factor tables, law parameters, the stress-strain law and its moduli,
// thermal strain and the factories' checks.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "brq_fiber/steel_fire/steel_fire_material.hpp"

namespace brq_fiber::steel_fire {
namespace {

// The three factors are checked to 1e-15, so table entries must match exactly, not just roughly.
void expect_factors(const ReductionFactors& k, double ks, double kp, double ke) {
  EXPECT_NEAR(k.k_strength, ks, 1e-15);
  EXPECT_NEAR(k.k_proportional, kp, 1e-15);
  EXPECT_NEAR(k.k_e, ke, 1e-15);
}

TEST(SteelFireTables, ReadOnTheTemperatureGrid) {
  struct Case {
    const char* what;
    ReductionFactors got;
    double ks, kp, ke;
  };
  // Outside the grid the reading clamps: -40 gives the all-ones row and 2000 gives the same
  // all-zero factors as 1200. The rebar and prestress tables are picked by a class index (0 to 2
  // here).
  const Case cases[] = {
      {"carbon 400", carbon_reduction_factors(400.0), 1.00, 0.42, 0.70},
      {"carbon 500", carbon_reduction_factors(500.0), 0.78, 0.36, 0.60},
      {"carbon 600", carbon_reduction_factors(600.0), 0.47, 0.18, 0.31},
      {"carbon 700", carbon_reduction_factors(700.0), 0.23, 0.075, 0.13},
      {"carbon 950", carbon_reduction_factors(950.0), 0.05, 0.03125, 0.05625},
      {"carbon below the grid", carbon_reduction_factors(-40.0), 1.0, 1.0, 1.0},
      {"carbon 1200", carbon_reduction_factors(1200.0), 0.0, 0.0, 0.0},
      {"carbon above the grid", carbon_reduction_factors(2000.0), 0.0, 0.0, 0.0},
      {"rebar N hot-rolled 550", rebar_reduction_factors(0, 550.0), 0.625, 0.27, 0.455},
      {"rebar N cold-worked 400", rebar_reduction_factors(1, 400.0), 0.94, 0.63, 0.56},
      {"rebar X 450", rebar_reduction_factors(2, 450.0), 0.80, 0.605, 0.675},
      {"prestress cw A 500", prestress_reduction_factors(0, 500.0), 0.30, 0.07, 0.54},
      {"prestress cw B 100", prestress_reduction_factors(1, 100.0), 0.99, 0.68, 0.98},
      {"prestress q&t 300", prestress_reduction_factors(2, 300.0), 0.86, 0.58, 0.52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_factors(c.got, c.ks, c.kp, c.ke);
  }
}

TEST(SteelFireTables, ClassOutsideTheTablesIsAnInternalFault) {
  // An out-of-range class index raises std::logic_error rather than SteelFireError.
  EXPECT_THROW(rebar_reduction_factors(3, 500.0), std::logic_error);
  EXPECT_THROW(prestress_reduction_factors(255, 500.0), std::logic_error);
  SteelFireMaterial m = SteelFireMaterial::reinforcing(200e9, 500e6, 0);
  // steel_class is a public field, so a bad value set after the factory has checked it must still
  // be caught when hot_params reads the table.
  m.steel_class = 3;
  EXPECT_THROW(m.hot_params(500.0), std::logic_error);
}

TEST(SteelFireLaw, S355At500Degrees) {
  const SteelFireMaterial s355 = SteelFireMaterial::structural(210e9, 355e6);
  const HotSteelParams p = s355.hot_params(500.0);
  // Traced from the "carbon 500" row: E_θ = 0.60 × 210e9 = 126e9 and f_y = 0.78 × 355e6 = 276.9e6.
  EXPECT_NEAR(p.e_theta, 126e9, 1e-3);
  EXPECT_NEAR(p.f_y, 276.9e6, 1e-6);
  EXPECT_EQ(p.eps_p, p.f_p / p.e_theta);
  EXPECT_NEAR(steel_stress_params(p, 0.005) / 1e6, 215.5, 0.05);
  EXPECT_NEAR(steel_stress_params(p, 0.01) / 1e6, 253.1, 0.05);
  EXPECT_NEAR(steel_stress_params(p, 0.02) / 1e6, 276.9, 0.05);
  // Stress is odd in strain and the secant is even. At zero strain the secant must return E_θ, not
  // the 0/0 of σ/ε.
  EXPECT_EQ(steel_stress_params(p, -0.01), -steel_stress_params(p, 0.01));
  EXPECT_EQ(steel_secant_params(p, -0.01), steel_secant_params(p, 0.01));
  EXPECT_EQ(steel_secant_params(p, 0.0), p.e_theta);
  // Plateau, descent to ε_u = 0.2, zero beyond.
  EXPECT_EQ(steel_stress_params(p, 0.1), p.f_y);
  EXPECT_EQ(steel_tangent_params(p, 0.1), 0.0);
  // 0.175 lies on the straight descent from f_y at ε_t to 0 at ε_u = 0.2. With the slope expected
  // on the next line, f_y/2 there puts ε_t at 0.15.
  EXPECT_NEAR(steel_stress_params(p, 0.175), p.f_y / 2.0, 1e-6);
  EXPECT_EQ(steel_tangent_params(p, 0.175), -p.f_y / (p.eps_u - p.eps_t));
  // The tangent is even in strain, so the descent has the same negative slope in compression.
  EXPECT_EQ(steel_tangent_params(p, -0.175), -p.f_y / (p.eps_u - p.eps_t));
  EXPECT_EQ(steel_stress_params(p, 0.2), 0.0);
  EXPECT_EQ(steel_secant_params(p, 0.3), 0.0);
  EXPECT_EQ(steel_tangent_params(p, 0.3), 0.0);
}

TEST(SteelFireLaw, TangentIsTheDerivativeOnTheEllipse) {
  const HotSteelParams p = SteelFireMaterial::structural(210e9, 355e6).hot_params(600.0);
  ASSERT_GT(p.a, 0.0);
  for (const double eps : {0.001, 0.004, 0.008, 0.015, 0.019}) {
    SCOPED_TRACE(eps);
    ASSERT_GT(eps, p.eps_p);
    // A central difference with step 1e-7 gives the check value. Each sampled strain lies above
    // ε_p and below 0.02, so both sides of the difference stay on the ellipse.
    const double h = 1e-7;
    const double numeric = (steel_stress_params(p, eps + h) - steel_stress_params(p, eps - h)) / (2.0 * h);
    EXPECT_NEAR(steel_tangent_params(p, eps), numeric, 1e-5 * p.e_theta);
    // Stress is odd, so its derivative at -eps equals the numeric slope found at +eps.
    EXPECT_NEAR(steel_tangent_params(p, -eps), numeric, 1e-5 * p.e_theta);
  }
  // The ellipse meets the line at ε_p with the slope E_θ and the plateau at ε_y with slope 0.
  EXPECT_NEAR(steel_stress_params(p, p.eps_p), p.f_p, 1e-6 * p.f_p);
  // The point sits 1e-12 below ε_y so it is read from the ellipse branch, not the plateau.
  EXPECT_NEAR(steel_stress_params(p, p.eps_y - 1e-12), p.f_y, 1e-6 * p.f_y);
}

TEST(SteelFireLaw, DegenerateEllipses) {
  // 20 °C class N hot-rolled: f_p = f_y, so d = 0, c = 0, b = 0 and the stress is f_y on the ellipse.
  const HotSteelParams cold = SteelFireMaterial::reinforcing(200e9, 500e6, 0).hot_params(20.0);
  // ε_p = f_p / E_θ = 500e6 / 200e9 = 0.0025, since f_p equals f_y for this class at 20 °C.
  EXPECT_EQ(cold.eps_p, 0.0025);
  EXPECT_EQ(cold.c, 0.0);
  EXPECT_EQ(cold.b, 0.0);
  EXPECT_NEAR(cold.a, 0.0175, 1e-15);
  EXPECT_EQ(steel_stress_params(cold, 0.01), 500e6);
  EXPECT_EQ(steel_tangent_params(cold, 0.01), 0.0);
  // 1200 °C: every factor 0, ε_p = 0.02, nothing carries stress.
  const HotSteelParams dead = SteelFireMaterial::structural(210e9, 355e6).hot_params(1200.0);
  // With every factor at zero, f_p / E_θ would be 0/0. The expected ε_p is the fixed 0.02 instead,
  // and stress and secant are 0 at every strain, tension and compression alike.
  EXPECT_EQ(dead.eps_p, 0.02);
  EXPECT_EQ(dead.a, 0.0);
  EXPECT_EQ(dead.b, 0.0);
  EXPECT_EQ(dead.c, 0.0);
  for (const double eps : {0.0, 0.01, 0.05, -0.3}) {
    EXPECT_EQ(steel_stress_params(dead, eps), 0.0);
    EXPECT_EQ(steel_secant_params(dead, eps), 0.0);
  }
}

TEST(SteelFireLaw, PrestressingLimitStrainsComeFromTheTables) {
  const SteelFireMaterial strand = SteelFireMaterial::prestressing(195e9, 1.86e9, 0.9, 1);
  // f_ref is β × f_pk = 0.9 × 1.86e9 = 1.674e9.
  EXPECT_NEAR(strand.f_ref, 1.674e9, 1e-3);
  const HotSteelParams at100 = strand.hot_params(100.0);
  // This strand has tabulated_limits set, so ε_t and ε_u change with temperature: 100 and 350 °C
  // give different pairs.
  EXPECT_EQ(at100.eps_t, 0.05);
  EXPECT_EQ(at100.eps_u, 0.10);
  const HotSteelParams at350 = strand.hot_params(350.0);
  EXPECT_NEAR(at350.eps_t, 0.0575, 1e-15);
  EXPECT_NEAR(at350.eps_u, 0.1075, 1e-15);
  // Fields are used otherwise.
  const HotSteelParams bar = SteelFireMaterial::reinforcing(200e9, 500e6, 0).hot_params(350.0);
  EXPECT_EQ(bar.eps_t, 0.15);
  EXPECT_EQ(bar.eps_u, 0.2);
}

TEST(SteelFireMaterial, ThermalStrain) {
  const SteelFireMaterial rebar = SteelFireMaterial::reinforcing(200e9, 500e6, 0);
  const SteelFireMaterial strand = SteelFireMaterial::prestressing(195e9, 1.86e9, 0.9, 0);
  EXPECT_NEAR(rebar.thermal_strain(750.0), 0.0110084, 1e-12);
  // The thermal strain is 0.011 at both 800 and 860 °C.
  EXPECT_EQ(rebar.thermal_strain(800.0), 0.011);
  EXPECT_EQ(rebar.thermal_strain(860.0), 0.011);
  EXPECT_NEAR(rebar.thermal_strain(900.0), 0.0118, 1e-15);
  EXPECT_NEAR(rebar.thermal_strain(20.0), 0.0, 1e-18);
  EXPECT_NEAR(strand.thermal_strain(20.0), 0.0, 1e-18);
  EXPECT_NEAR(strand.thermal_strain(900.0), -2.016e-4 + 9e-3 + 0.4e-8 * 810000.0, 1e-15);
  // Temperatures are clamped to the range 20 to 1200 °C before the strain is computed, so 5000
  // reads as 1200 and -100 as 20.
  EXPECT_EQ(rebar.thermal_strain(5000.0), rebar.thermal_strain(1200.0));
  EXPECT_EQ(rebar.thermal_strain(-100.0), rebar.thermal_strain(20.0));
}

TEST(SteelFireMaterial, FactoriesCheckInArgumentOrder) {
  using K = SteelFireError::Kind;
  const double nan = std::nan("");
  struct Case {
    const char* what;
    double e_20, strength, beta;
    K kind;
    const char* input;
  };
  // Checks run in argument order: e_20, then f_pk, then β. A bad e_20 is reported even when the
  // strength is NaN. A β outside (0, 1] gives PrestressingBeta with an empty input name.
  const Case cases[] = {
      {"e_20 infinite", INFINITY, nan, 2.0, K::NotFinite, "e_20"},
      {"e_20 negative", -1.0, nan, 2.0, K::NotPositive, "e_20"},
      {"f_pk not a number", 1.0, nan, 2.0, K::NotFinite, "f_pk"},
      {"f_pk zero", 1.0, 0.0, 2.0, K::NotPositive, "f_pk"},
      {"beta not a number", 1.0, 1.0, nan, K::NotFinite, "beta"},
      {"beta zero", 1.0, 1.0, 0.0, K::PrestressingBeta, ""},
      {"beta above one", 1.0, 1.0, 1.01, K::PrestressingBeta, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      SteelFireMaterial::prestressing(c.e_20, c.strength, c.beta, 0);
      ADD_FAILURE() << "accepted";
    } catch (const SteelFireError& e) {
      EXPECT_EQ(e.kind, c.kind);
      EXPECT_EQ(e.input, c.input);
      if (c.kind == K::PrestressingBeta) {
        // The offending β is recorded only for a PrestressingBeta error.
        EXPECT_EQ(e.beta, c.beta);
      }
    }
  }
  // β = 1.0 is accepted, so the upper bound is inclusive.
  EXPECT_NO_THROW(SteelFireMaterial::prestressing(1.0, 1.0, 1.0, 2));
  try {
    SteelFireMaterial::structural(210e9, -INFINITY);
    ADD_FAILURE() << "accepted";
  } catch (const SteelFireError& e) {
    EXPECT_EQ(e.input, "f_y");
  }
  const SteelFireMaterial structural = SteelFireMaterial::structural(210e9, 355e6);
  EXPECT_EQ(structural.kind, SteelKind::Structural);
  // A structural steel sets neither tabulated_limits nor prestressing_expansion. A prestressing
  // one, checked below, sets both.
  EXPECT_FALSE(structural.tabulated_limits || structural.prestressing_expansion);
  const SteelFireMaterial strand = SteelFireMaterial::prestressing(195e9, 1.86e9, 1.0, 2);
  EXPECT_TRUE(strand.tabulated_limits && strand.prestressing_expansion);
  EXPECT_EQ(strand.steel_class, 2);
}

}  // namespace
}  // namespace brq_fiber::steel_fire
