/*
 * Tests solve_tension_control, which finds the unstretched length L0 at which the cable carries a
 * target tension: the horizontal component H, or the tension at end one or end two. Each
 * successful case checks that the returned length equals the fit's own l0 and that the fit meets
 * the target to a relative 1e-8. The horizontal target is also compared against a direct
 * solve_catenary_l0 at the same H. The refusal cases check both the CableError kind and its exact
 * message, and a catenary error has to come through unchanged.
 */
#include "brq_cable/control.hpp"
#include "brq_model/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using brq_cable::CableError;
using brq_cable::CatenaryOptions;
using brq_cable::control::solve_tension_control;
using brq_cable::control::TensionTarget;
using Kind = TensionTarget::Kind;

// The chord components, axial rigidity and weight per length shared by every test.
constexpr double kDx = 100.0, kDz = 20.0, kEa = 1e8, kW = 1.0;

TEST(TensionControl, FindsTheLengthCarryingEachTargetTension) {
  struct Case { const char* name; Kind kind; double value; };
  const Case cases[] = {
      {"horizontal", Kind::Horizontal, 1000.0},
      {"end 1 (lower)", Kind::EndOne, 800.0},
      {"end 2 (upper)", Kind::EndTwo, 5000.0},
      {"near the elastic cap", Kind::Horizontal, 4e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Default options; the pair holds the found length and the catenary fit at that length.
    const auto [l0, f] = solve_tension_control({c.kind, c.value}, CatenaryOptions{}, kDx, kDz, kEa, kW);
    EXPECT_EQ(f.l0, l0);
    // Reads the tension that matches the target kind: f.h, f.t1() or f.t2().
    const double got = c.kind == Kind::Horizontal ? f.h : c.kind == Kind::EndOne ? f.t1() : f.t2();
    // The tolerance scales with the target, so a 4e6 target is allowed an error of 0.04.
    EXPECT_NEAR(got, c.value, 1e-8 * c.value);
  }
  // The horizontal target agrees with the direct solve for L0 at that H.
  const double l0 = solve_tension_control({Kind::Horizontal, 1000.0}, {}, kDx, kDz, kEa, kW).first;
  // Solving L0 directly for H = 1000 has to give the same length to a relative 1e-10.
  const auto direct = brq_cable::kernel::solve_catenary_l0({}, kDx, kDz, 1000.0, kEa, kW);
  EXPECT_NEAR(l0, direct.l0, 1e-10 * l0);
}

TEST(TensionControl, Refusals) {
  // The chord length divided by 1.045, which the expected bracket messages quote as the lower end
  // of the L0 interval.
  const double m = std::hypot(kDx, kDz) / 1.045;
  struct Case { const char* name; TensionTarget target; CatenaryOptions opts; CableError::Kind kind; std::string text; };
  // In the low-H case the expected upper end is m grown by 1.05 sixty times; the last case's
  // options allow zero Brent iterations.
  const Case cases[] = {
      {"NaN target", {Kind::Horizontal, std::nan("")}, {}, CableError::Kind::NonFinite,
       "non-finite cable input: target tension"},
      {"zero target", {Kind::EndOne, 0.0}, {}, CableError::Kind::BadTarget,
       "tension-control target must be > 0 (got 0)"},
      {"above the elastic cap", {Kind::Horizontal, 1e9}, {}, CableError::Kind::BracketFailed,
       brq_model::fmt("tension control could not bracket the taut-branch root on L0 in [{}, {}]: "
                      "target tension above the elastic cap or below the self-weight floor", m, m)},
      {"H never falls that low", {Kind::Horizontal, 1e-3}, {}, CableError::Kind::BracketFailed,
       brq_model::fmt("tension control could not bracket the taut-branch root on L0 in [{}, {}]: "
                      "target tension above the elastic cap or below the self-weight floor", m,
                      m * std::pow(1.05, 60))},
      {"no Brent iterations", {Kind::Horizontal, 1000.0}, {100, 1e-12, 0, 1e-13},
       CableError::Kind::NoConvergence, "brent-tension-control did not converge within 0 iterations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      solve_tension_control(c.target, c.opts, kDx, kDz, kEa, kW);
      ADD_FAILURE() << "no error";
    } catch (const CableError& e) {
      // Both the kind and the full formatted text must match.
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(e.what(), c.text);
    }
  }
  // Pins the value of pow(1.05, 60) that the expected low-H message is formatted from.
  EXPECT_DOUBLE_EQ(std::pow(1.05, 60), 18.679185894122995);
}

TEST(TensionControl, EndTensionBelowTheSelfWeightFloorIsRefused) {
  // T1 falls with L0 and rises again once the cable's weight dominates: a target below that
  // minimum has no root on the taut branch.
  try {
    // A 50 end-two target lies below that floor for this span and weight.
    solve_tension_control({Kind::EndTwo, 50.0}, {}, kDx, kDz, kEa, kW);
    ADD_FAILURE() << "no error";
  } catch (const CableError& e) {
    EXPECT_EQ(e.kind(), CableError::Kind::BracketFailed);
  }
}

TEST(TensionControl, CatenaryErrorsPassThrough) {
  try {
    // A negative EA is refused by the catenary code, and its message is expected verbatim.
    solve_tension_control({Kind::Horizontal, 10.0}, {}, kDx, kDz, -1.0, kW);
    ADD_FAILURE() << "no error";
  } catch (const CableError& e) {
    EXPECT_STREQ(e.what(), "cable EA must be > 0 (got -1)");
  }
}

}  // namespace
