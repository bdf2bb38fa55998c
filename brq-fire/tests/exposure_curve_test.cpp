// Exposure curves: nominal curve values, user tables, refusals and their order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brq_fire/curves/curve_error.hpp"
#include "brq_fire/curves/exposure_curve.hpp"
#include "expect_failures.hpp"

namespace brq_fire::curves {
namespace {

// NaN is used as a query time, as a knot time and as a constant temperature.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ExposureCurve, NominalCurvesAtTabulatedTimes) {
  struct Case {
    ExposureCurve curve;
    double t, theta, tol;
  };
  // The standard curve at 60 min equals 20 + 345·log10(8·60 + 1) to rounding. A negative or NaN
  // time gives the 20 °C start value. At 1e4 min the hydrocarbon curves sit at their plateaus,
  // 1100 and 1300 °C. A constant curve returns its value even below 0 °C.
  const Case cases[] = {
      {ExposureCurve::standard(), 0.0, 20.0, 0.0},
      {ExposureCurve::standard(), 30.0, 841.8, 0.05},
      {ExposureCurve::standard(), 60.0, 20.0 + 345.0 * std::log10(481.0), 1e-12},
      {ExposureCurve::standard(), 60.0, 945.3, 0.05},
      {ExposureCurve::standard(), 90.0, 1006.0, 0.05},
      {ExposureCurve::standard(), 120.0, 1049.0, 0.05},
      {ExposureCurve::standard(), -5.0, 20.0, 0.0},
      {ExposureCurve::standard(), kNaN, 20.0, 0.0},
      {ExposureCurve::external(), 0.0, 20.0, 1e-12},
      {ExposureCurve::external(), 30.0, 679.97, 0.005},
      {ExposureCurve::hydrocarbon(), 0.0, 20.0, 1e-12},
      {ExposureCurve::hydrocarbon(), 5.0, 947.7, 0.05},
      {ExposureCurve::hydrocarbon(), 10.0, 1033.9, 0.05},
      {ExposureCurve::hydrocarbon(), 30.0, 1097.7, 0.05},
      {ExposureCurve::hydrocarbon(), 1e4, 1100.0, 1e-9},
      {ExposureCurve::modified_hydrocarbon(), 1e4, 1300.0, 1e-9},
      {ExposureCurve::constant(-50.0), 7.0, -50.0, 0.0},
  };
  for (const Case& c : cases) {
    // The variant index of the kind names the curve in a failure message.
    EXPECT_NEAR(c.curve.gas_temperature_c(c.t), c.theta, c.tol) << c.curve.kind().index() << " at " << c.t;
  }
  EXPECT_EQ(ExposureCurve::standard().alpha_c(), 25.0);
  EXPECT_EQ(ExposureCurve::external().alpha_c(), 25.0);
  EXPECT_EQ(ExposureCurve::hydrocarbon().alpha_c(), 50.0);
  EXPECT_EQ(ExposureCurve::modified_hydrocarbon().alpha_c(), 50.0);
  EXPECT_EQ(ExposureCurve::constant(600.0).alpha_c(), 25.0);
}

TEST(ExposureCurve, UserTable) {
  // Queries interpolate linearly between knots: at 5 min the value is 20 + 500·5/10 = 270. Before
  // the first knot or after the last one, the end value holds.
  const ExposureCurve ramp = ExposureCurve::table({{0.0, 20.0}, {10.0, 520.0}}, 35.0);
  EXPECT_EQ(ramp.gas_temperature_c(5.0), 270.0);
  EXPECT_EQ(ramp.gas_temperature_c(20.0), 520.0);
  EXPECT_EQ(ramp.gas_temperature_c(-3.0), 20.0);
  EXPECT_EQ(ramp.gas_temperature_c(10.0), 520.0);
  EXPECT_EQ(ramp.alpha_c(), 35.0);
  // A single knot gives a constant curve at any time, whatever that knot's time.
  const ExposureCurve flat = ExposureCurve::table({{10.0, 500.0}}, 25.0);
  EXPECT_EQ(flat.gas_temperature_c(0.0), 500.0);
  EXPECT_EQ(flat.gas_temperature_c(99.0), 500.0);
  // Negative knot times are allowed; the query time is still clamped to 0.
  const ExposureCurve early = ExposureCurve::table({{-10.0, 0.0}, {10.0, 200.0}, {20.0, 100.0}}, 25.0);
  // The query −5 is clamped to 0, midway from (−10, 0) to (10, 200), which gives 100. At 15 the
  // value is midway from 200 to 100, which gives 150.
  EXPECT_EQ(early.gas_temperature_c(-5.0), 100.0);
  EXPECT_EQ(early.gas_temperature_c(15.0), 150.0);
  // A coefficient of −0.0 passes the >= 0 test and is read back equal to 0.
  EXPECT_EQ(ExposureCurve::table({{0.0, 20.0}}, -0.0).alpha_c(), 0.0);
}

TEST(ExposureCurve, Refusals) {
  const double inf = std::numeric_limits<double>::infinity();
  // The order of refusals is shown by the NaN-knot table with coefficient −1: the coefficient is
  // reported, not the knot. A repeated time is reported as not increasing, and a −273 knot is
  // reported as non-finite. The message names the first bad knot by its index.
  brq_fiber::testing::expect_failures<CurveError>({
      {"a user exposure table needs at least one knot", [] { ExposureCurve::table({}, 25.0); }},
      {"convection coefficient -1 must be finite and >= 0", [] { ExposureCurve::table({{0.0, 20.0}}, -1.0); }},
      {"convection coefficient inf must be finite and >= 0", [&] { ExposureCurve::table({{0.0, 20.0}}, inf); }},
      {"convection coefficient -1 must be finite and >= 0", [] { ExposureCurve::table({{kNaN, 20.0}}, -1.0); }},
      {"exposure table time at knot 1 is not strictly increasing",
       [] { ExposureCurve::table({{0.0, 20.0}, {0.0, 30.0}}, 25.0); }},
      {"exposure table knot 0 is non-finite", [] { ExposureCurve::table({{0.0, -273.0}}, 25.0); }},
      {"exposure table knot 1 is non-finite", [] { ExposureCurve::table({{0.0, 20.0}, {kNaN, 30.0}}, 25.0); }},
      {"exposure table knot 2 is non-finite",
       [&] { ExposureCurve::table({{0.0, 20.0}, {1.0, 30.0}, {2.0, inf}}, 25.0); }},
      {"constant temperature -273 must be finite and above absolute zero", [] { ExposureCurve::constant(-273.0); }},
      {"constant temperature NaN must be finite and above absolute zero", [] { ExposureCurve::constant(kNaN); }},
  });
}

}  // namespace
}  // namespace brq_fire::curves
