// Coefficient tables over incidence and reduced frequency, and the thin-plate flutter derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brq_analysis/wind/aero.hpp"

namespace {

using namespace brq_analysis::wind;

TEST(AeroSectionTest, InterpolationHoldsTheEndRows) {
  const AeroSection one{{{0.3, 1.2, 0.1, 0.01, 0.0, 5.0, 0.2}}, 2.0};
  for (double alpha : {-10.0, 0.3, 10.0})
    EXPECT_EQ(AeroSection::coeffs_at(one, alpha), (std::array<double, 6>{1.2, 0.1, 0.01, 0.0, 5.0, 0.2}));
  const AeroSection two{{{0.0, 1.0, 0.0, 0.0, 0.2, 4.0, 0.0}, {0.1, 1.2, 0.4, 0.02, 0.4, 6.0, 1.0}}, 2.0};
  const auto mid = AeroSection::coeffs_at(two, 0.05);
  const std::array<double, 6> mean{1.1, 0.2, 0.01, 0.3, 5.0, 0.5};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(mid[i], mean[i], 1e-15) << i;
  EXPECT_EQ(AeroSection::coeffs_at(two, -1.0)[0], 1.0);
  EXPECT_EQ(AeroSection::coeffs_at(two, 1.0)[0], 1.2);
  EXPECT_EQ(AeroSection::coeffs_at(two, std::numeric_limits<double>::quiet_NaN())[0], 1.2);
  EXPECT_EQ(AeroSection::coeffs_at(AeroSection{}, 0.0), (std::array<double, 6>{}));
}

TEST(AeroDerivativesTest, TableHeldOutsideItsRange) {
  const AeroDerivatives table{AeroDerivatives::Tabulated{
      {{1.0, -1, -2, -3, -4, 1, 2, 3, 4}, {3.0, -3, -4, -5, -6, 3, 4, 5, 6}}}};
  EXPECT_EQ(AeroDerivatives::eval(table, 0.5)[0], -1.0);
  EXPECT_EQ(AeroDerivatives::eval(table, 9.0)[7], 6.0);
  EXPECT_EQ(AeroDerivatives::eval(table, 2.0)[4], 2.0);
  EXPECT_NO_THROW(AeroDerivatives::validate({AeroDerivatives::FlatPlate{}}));
}

// Theodorsen's C(k) = F + iG from exact Bessel functions.
std::pair<double, double> theodorsen_exact(double k) {
  const double j0 = std::cyl_bessel_j(0.0, k), j1 = std::cyl_bessel_j(1.0, k);
  const double y0 = std::cyl_neumann(0.0, k), y1 = std::cyl_neumann(1.0, k);
  const double d = (j1 + y0) * (j1 + y0) + (j0 - y1) * (j0 - y1);
  return {(j1 * (j1 + y0) + y1 * (y1 - j0)) / d, -(j0 * j1 + y0 * y1) / d};
}

TEST(AeroDerivativesTest, FlatPlateMatchesExactBesselFunctions) {
  // Both branches of the polynomial approximations (k < 3 and k >= 3).
  for (double K : {0.2, 1.0, 2.0, 5.0, 5.98, 6.0, 8.0, 20.0}) {
    SCOPED_TRACE(K);
    const double k = K / 2.0;
    const auto [F, G] = theodorsen_exact(k);
    const auto d = AeroDerivatives::eval({AeroDerivatives::FlatPlate{}}, K);
    // F and G recovered from H1 = −πF/k and A4 = πG/(4k).
    EXPECT_NEAR(-d[0] * k / M_PI, F, 1e-6);
    EXPECT_NEAR(d[7] * 4.0 * k / M_PI, G, 1e-6);
    EXPECT_NEAR(d[3], M_PI / 2 + M_PI * G / k, 1e-5);
    EXPECT_NEAR(d[6], M_PI * F / (8 * k * k) + M_PI / 64 - M_PI * G / (16 * k), 1e-5);
  }
  const auto [F, G] = theodorsen_exact(1.0);
  EXPECT_NEAR(F, 0.539435, 1e-6);
  EXPECT_NEAR(G, -0.100273, 1e-6);
  const auto d = AeroDerivatives::eval({AeroDerivatives::FlatPlate{}}, 2.0);
  EXPECT_NEAR(d[0], -1.694685, 1e-5);
  EXPECT_DOUBLE_EQ(d[4], d[0] / 4.0);
}

}  // namespace
