// Hot concrete fibre law: branch values, secant and tangent, and the tangent as the derivative.
#include <gtest/gtest.h>

#include "brq_fire/newton/concrete_fiber_law.hpp"

namespace brq_fire::newton {
namespace {

const brq_fiber::material::FireMaterial kC30{false, 1.5, 2400.0, 30e9, 30e6, false};

TEST(ConcreteFiberLaw, BranchBounds) {
  struct Case {
    const char* what;
    double theta, eps, stress, secant, tangent;
  };
  // These are the strength, the peak strain and the ultimate strain at 20 °C that the cases assume
  // for C30.
  const double f = 30e6, e1 = 0.0025, eu = 0.02;
  // At 500 °C the cases take the strength as 0.6 f and the peak strain as 0.015.
  const double f500 = 0.6 * 30e6;
  // On the descending line the stress falls from −f at −e1 to 0 at −eu. At −0.01 that is
  // 30e6·0.01/0.0175 ≈ 17.1 MPa, and the secant is that stress over 0.01.
  const Case cases[] = {
      {"tension", 20.0, 1e-6, 0.0, 0.0, 0.0},
      {"zero strain: initial modulus 1.5 f/eps_c1", 20.0, 0.0, 0.0, 1.5 * f / e1, 1.5 * f / e1},
      {"peak", 20.0, -e1, -f, f / e1, 0.0},
      {"descending line", 20.0, -0.01, -f * (eu - 0.01) / (eu - e1), f * (eu - 0.01) / ((eu - e1) * 0.01), 0.0},
      {"ultimate strain", 20.0, -eu, 0.0, 0.0, 0.0},
      {"crushed", 20.0, -0.03, 0.0, 0.0, 0.0},
      {"peak at 500 °C", 500.0, -0.015, -f500, f500 / 0.015, 0.0},
      {"1250 °C: no strength", 1250.0, -0.001, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(fiber_stress(kC30, c.theta, c.eps), c.stress, 1e-6);
    // The secant at zero strain is its limit, 1.5·30e6/0.0025 = 18e9, rather than 0/0.
    EXPECT_NEAR(fiber_secant_modulus(kC30, c.theta, c.eps), c.secant, 1e-3);
    EXPECT_NEAR(fiber_tangent_modulus(kC30, c.theta, c.eps), c.tangent, 1e-3);
  }
  // C30 at 20 °C: 18 GPa initial tangent, equal to the secant there.
  EXPECT_NEAR(fiber_tangent_modulus(kC30, 20.0, 0.0), 18e9, 1e-3);
}

TEST(ConcreteFiberLaw, TangentIsTheDerivativeOfTheStress) {
  for (double theta : {20.0, 350.0, 800.0}) {
    for (double r : {0.0, 0.2, 0.5, 0.9}) {
      // The extra −1e-9 keeps the r = 0 point on the compressive side, so the central difference
      // never crosses into tension.
      const double eps = -r * kC30.eps_c1(theta) - 1e-9;
      const double h = 1e-9;
      const double numeric = (fiber_stress(kC30, theta, eps + h) - fiber_stress(kC30, theta, eps - h)) / (2 * h);
      // The tolerance scales with the 20 °C modulus, so the same bound holds at every temperature.
      EXPECT_NEAR(fiber_tangent_modulus(kC30, theta, eps), numeric, 1e-5 * kC30.e_20) << theta << " " << r;
    }
  }
}

}  // namespace
}  // namespace brq_fire::newton
