/*
 * Exercises the planar catenary kernel. A level span is checked against its closed form, solved
 * states must close on the anchors, and the length solve must reproduce the same cable. Further
 * tests cover a cable cut to its chord, a straight weightless cable that needs no iteration, and
 * projection derivatives against central differences on both branches. Continuity at the series
 * switch is checked, as are stretched length against Simpson quadrature and d_dl0 against
 * re-solving. Both solvers' refusals are checked for kind and text, and every returned state must
 * be closed. kSolveCases is shared by several tests.
 */
#include "brq_cable/kernel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using brq_cable::CableError;
using brq_cable::CatenaryOptions;
using namespace brq_cable::kernel;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Level anchors 100 apart, w = 1, H = 1000, practically inextensible: the catenary
// z = (H/w)(cosh(w x/H) - 1) about mid-span.
constexpr double kSpan = 100.0, kH = 1000.0, kW = 1.0, kStiffEa = 1e12;

TEST(Catenary, LevelSpanMatchesClosedForm) {
  // At H = 1000 the inextensible level span has L0 = 2*(H/w)*sinh(w*span/(2H)) = 2000*sinh(0.05),
  // about 100.04.
  const CableEndForces back = solve_catenary_l0(CatenaryOptions{}, kSpan, 0.0, kH, kStiffEa, kW);
  EXPECT_NEAR(back.l0, 2000.0 * std::sinh(0.05), 1e-6);
  // By symmetry V1 = -w*L0/2, so V2 = +w*L0/2.
  EXPECT_NEAR(back.v1, -kW * back.l0 / 2.0, 1e-9);  // symmetric: each anchor carries half
  EXPECT_EQ(back.h, kH);
  // w*L0, about 100, exceeds 0.005*H = 5, so the exact branch applies.
  EXPECT_FALSE(back.taut_series);

  // Half the cable reaches mid-span, one sag below the anchors.
  const CatenaryProjection half = projection(back.h, back.v1, back.l0 / 2.0, kStiffEa, kW);
  // EA = 1e12 leaves a stretch of about 1e-9 in the sag.
  EXPECT_NEAR(half.lx, kSpan / 2.0, 1e-8);
  // The mid-span sag is (H/w)*(cosh(0.05) - 1), about 1.25 below the anchors.
  EXPECT_NEAR(-half.lz, 1000.0 * (std::cosh(0.05) - 1.0), 1e-8);

  // Solving forward at that L0 gives the horizontal tension back.
  const CableEndForces fwd = solve_catenary(CatenaryOptions{}, kSpan, 0.0, back.l0, kStiffEa, kW);
  EXPECT_NEAR(fwd.h, kH, 1e-9 * kH);
  EXPECT_NEAR(fwd.v1, back.v1, 1e-9);
  // The start ignores stretch, so at least one Newton step is expected, even with EA = 1e12.
  EXPECT_GT(fwd.iters, 0u);
  EXPECT_EQ(fwd.regime, CableRegime::Exact);
  EXPECT_EQ(regime_name(fwd.regime), "exact");
}

struct SolveCase {
  const char* name;
  double dx, dz, l0, ea, w;
};

// "taut inclined" carries roughly EA*0.0065 = 6500 of tension, and w*L0 = 1.07 stays far below
// 0.005 of that, so the series branch is used. "stretched weightless" has chord hypot(50, 10),
// about 51, longer than L0 = 50, as a weightless solve requires.
const SolveCase kSolveCases[] = {
    {"sagging inclined", 100.0, 30.0, 120.0, 1e8, 2.0},
    {"taut inclined", 100.0, -40.0, 107.0, 1e6, 0.01},  // w*L0 << H: taut-limit series
    {"stretched weightless", 50.0, 10.0, 50.0, 1e5, 0.0},
    {"very slack", 10.0, 5.0, 200.0, 1e9, 1.0},
};

TEST(Catenary, SolvedStateClosesOnTheAnchors) {
  for (const SolveCase& c : kSolveCases) {
    SCOPED_TRACE(c.name);
    const CableEndForces f = solve_catenary(CatenaryOptions{}, c.dx, c.dz, c.l0, c.ea, c.w);
    const CatenaryProjection p = projection(f.h, f.v1, f.l0, f.ea, f.w);
    // Same scale as the solver, and the 1e-11 tolerance of its stall fallback.
    const double scale = std::max(std::hypot(c.dx, c.dz), c.l0);
    EXPECT_NEAR(p.lx, c.dx, 1e-11 * scale);
    EXPECT_NEAR(p.lz, c.dz, 1e-11 * scale);
    EXPECT_GT(f.h, 0.0);
    EXPECT_DOUBLE_EQ(f.v2(), f.v1 + c.w * c.l0);
    EXPECT_DOUBLE_EQ(f.t1(), std::hypot(f.h, f.v1));
    EXPECT_DOUBLE_EQ(f.t2(), std::hypot(f.h, f.v2()));

    // Solving for L0 at the found H lands on the same cable.
    const CableEndForces back = solve_catenary_l0(CatenaryOptions{}, c.dx, c.dz, f.h, c.ea, c.w);
    // The L0 solve starts from its own inextensible guess, so agreement shows both solvers reach
    // the same state.
    EXPECT_NEAR(back.l0, c.l0, 1e-8 * c.l0);
    EXPECT_NEAR(back.v1, f.v1, 1e-7 * f.t1());
  }
}

// A heavy cable cut to its chord length hangs taut, stretched by its own weight. At most
// inclinations sqrt(L0^2 - dz^2)/dx rounds to just below 1, where the inextensible starting
// guess has no root: the solve must still land on the taut state, continuous in L0.
TEST(Catenary, CableAsLongAsItsChordHangsTaut) {
  struct Case { const char* name; double angle, ea, w; };
  const Case cases[] = {
      {"level", 0.0, 1e6, 1.0},
      {"rising 1 rad", 1.0, 1e6, 1.0},
      {"falling 1 rad", -1.0, 1e3, 100.0},
      {"nearly vertical", 1.56, 1e9, 0.01},
      {"steep, very heavy", -1.2, 1e3, 1e4},
  };
  const double l0 = 100.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The chord equals L0 exactly, the edge between the straight-taut guess (chord > L0) and the
    // inextensible guess.
    const double dx = l0 * std::cos(c.angle), dz = l0 * std::sin(c.angle);
    const CableEndForces f = solve_catenary(CatenaryOptions{}, dx, dz, l0, c.ea, c.w);
    const CatenaryProjection p = projection(f.h, f.v1, f.l0, f.ea, f.w);
    EXPECT_NEAR(p.lx, dx, 1e-11 * l0);
    EXPECT_NEAR(p.lz, dz, 1e-11 * l0);
    EXPECT_GT(f.h, 0.0);
    // H must fall strictly as L0 passes through the chord length, with no jump between the two
    // starting branches.
    const CableEndForces shorter = solve_catenary(CatenaryOptions{}, dx, dz, l0 * (1 - 1e-9), c.ea, c.w);
    const CableEndForces longer = solve_catenary(CatenaryOptions{}, dx, dz, l0 * (1 + 1e-9), c.ea, c.w);
    EXPECT_GT(shorter.h, f.h);
    EXPECT_LT(longer.h, f.h);
  }
}

TEST(Catenary, StraightWeightlessCableNeedsNoIteration) {
  // Chord 1.01 L0, no weight: the straight elastic guess already closes.
  const double l0 = 100.0, ea = 2e5, dx = 60.6, dz = 80.8;  // chord 101
  const CableEndForces f = solve_catenary(CatenaryOptions{}, dx, dz, l0, ea, 0.0);
  EXPECT_EQ(f.iters, 0u);
  EXPECT_NEAR(f.t1(), ea * 0.01, 1e-9 * ea);
  EXPECT_NEAR(f.v1 / f.h, dz / dx, 1e-12);
  // With w = 0, w*L0 = 0 never exceeds 0.005*H, so the series branch is taken.
  EXPECT_TRUE(f.taut_series);
}

// Derivatives of the projections against central differences, on both branches.
TEST(Catenary, ProjectionDerivativesMatchFiniteDifferences) {
  struct State { const char* name; double h, v1, l0, ea, w; bool taut; };
  const State states[] = {
      {"exact, sagging", 500.0, -80.0, 120.0, 1e6, 1.5, false},
      {"exact, one-sided", 50.0, 20.0, 30.0, 1e4, 3.0, false},
      {"series, inclined", 2000.0, 700.0, 100.0, 1e7, 0.05, true},
      {"series, level", 1e4, -0.2, 80.0, 1e5, 0.005, true},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    const CatenaryProjection p = projection(s.h, s.v1, s.l0, s.ea, s.w);
    EXPECT_EQ(p.taut_series, s.taut);
    const auto fd = [&](double dh, double dv, double dl) {
      const CatenaryProjection a = projection(s.h + dh, s.v1 + dv, s.l0 + dl, s.ea, s.w);
      const CatenaryProjection b = projection(s.h - dh, s.v1 - dv, s.l0 - dl, s.ea, s.w);
      // Only one increment is non-zero, so this is twice that increment, the central-difference
      // divisor.
      const double step = 2.0 * (dh + dv + dl);
      return std::pair{(a.lx - b.lx) / step, (a.lz - b.lz) / step};
    };
    const double eps = 1e-5;
    const auto [hx, hz] = fd(eps * s.h, 0.0, 0.0);
    const auto [vx, vz] = fd(0.0, eps * s.h, 0.0);
    const auto [lx, lz] = fd(0.0, 0.0, eps * s.l0);
    const auto near = [](double got, double want) {
      // Relative tolerance with an absolute floor of 1e-9 (1e-6 of 1e-3) for near-zero
      // derivatives.
      EXPECT_NEAR(got, want, 1e-6 * std::max(std::abs(want), 1e-3)) << got << " vs " << want;
    };
    near(p.f_hh, hx);
    near(p.f_hv, hz);  // d lz / dH
    near(p.f_hv, vx);  // d lx / dV1
    near(p.f_vv, vz);
    near(p.gx, lx);
    near(p.gz, lz);
  }
}

TEST(Catenary, SeriesAndExactBranchesAgreeAtTheSwitch) {
  const double h = 3000.0, v1 = 450.0, l0 = 150.0, ea = 1e7;
  // w_switch = 0.005*3000/150 = 0.1 puts w*L0 = 15 on 0.005*H; the switch test is strict, so this
  // w stays in the series and the next w above it goes exact.
  const double w_switch = 0.005 * h / l0;
  const CatenaryProjection series = projection(h, v1, l0, ea, w_switch);
  const CatenaryProjection exact = projection(h, v1, l0, ea, w_switch * (1.0 + 1e-12));
  ASSERT_TRUE(series.taut_series);
  ASSERT_FALSE(exact.taut_series);
  EXPECT_NEAR(series.lx, exact.lx, 1e-10 * l0);
  EXPECT_NEAR(series.lz, exact.lz, 1e-10 * l0);
  EXPECT_NEAR(series.f_vv, exact.f_vv, 1e-7 * std::abs(exact.f_vv));
  EXPECT_NEAR(series.gx, exact.gx, 1e-9);
}

TEST(Catenary, StretchedLengthIntegratesTheStrain) {
  for (const SolveCase& c : kSolveCases) {
    if (c.w == 0.0) continue;
    SCOPED_TRACE(c.name);
    const CableEndForces f = solve_catenary(CatenaryOptions{}, c.dx, c.dz, c.l0, c.ea, c.w);
    // L0 + (1/EA) * integral of T ds, by composite Simpson over 2000 panels.
    const int n = 2000;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
      const double s = c.l0 * i / n;
      const double t = std::hypot(f.h, f.v1 + c.w * s);
      sum += (i == 0 || i == n ? 1.0 : (i % 2 ? 4.0 : 2.0)) * t;
    }
    const double want = c.l0 + sum * (c.l0 / n) / 3.0 / c.ea;
    EXPECT_NEAR(f.stretched_length(), want, 1e-12 * c.l0);
    // The tension is positive everywhere, so the cable must come out longer than L0.
    EXPECT_GT(f.stretched_length(), c.l0);
  }
}

TEST(Catenary, LengthSensitivityMatchesResolving) {
  for (const SolveCase& c : kSolveCases) {
    SCOPED_TRACE(c.name);
    // A tight tolerance keeps solver noise out of the difference quotient over the step 1e-6*L0.
    const CatenaryOptions opts{100, 1e-14};
    const CableEndForces f = solve_catenary(opts, c.dx, c.dz, c.l0, c.ea, c.w);
    const double dl = 1e-6 * c.l0;
    const CableEndForces up = solve_catenary(opts, c.dx, c.dz, c.l0 + dl, c.ea, c.w);
    const CableEndForces down = solve_catenary(opts, c.dx, c.dz, c.l0 - dl, c.ea, c.w);
    const auto [dh, dv] = f.d_dl0();
    EXPECT_NEAR(dh, (up.h - down.h) / (2 * dl), 1e-5 * std::abs(dh));
    // The V1 tolerance is floored by |dH/dL0| so that a near-zero dV1/dL0 is not held to an
    // unreachable relative accuracy.
    EXPECT_NEAR(dv, (up.v1 - down.v1) / (2 * dl), 1e-5 * std::max(std::abs(dv), std::abs(dh)));
  }
}

struct ErrorCase {
  const char* name;
  double dx, dz, l0, ea, w;
  CableError::Kind kind;
  std::string text;
};

TEST(Catenary, SolveRefusals) {
  // Ordered as the solver checks: finiteness of dx, dz, l0, ea, w, then the signs, then chord
  // geometry. "weightless, chord = L0" uses hypot(60, 80) = 100 = L0.
  const ErrorCase cases[] = {
      {"NaN dx before NaN w", kNaN, 0, 10, 1, kNaN, CableError::Kind::NonFinite,
       "non-finite cable input: dx"},
      {"infinite weight", 5, 0, 10, 1, kInf, CableError::Kind::NonFinite, "non-finite cable input: w"},
      {"NaN L0", 5, 0, kNaN, 1, 1, CableError::Kind::NonFinite, "non-finite cable input: l0"},
      {"zero EA", 5, 0, 10, 0, 1, CableError::Kind::BadEa, "cable EA must be > 0 (got 0)"},
      {"negative L0", 5, 0, -1, 1, 1, CableError::Kind::BadL0, "cable L0 must be > 0 (got -1)"},
      {"negative weight", 5, 0, 10, 1, -0.5, CableError::Kind::BadWeight,
       "cable weight per length must be >= 0 (got -0.5)"},
      {"vertical chord", 0, 10, 12, 1, 1, CableError::Kind::VerticalChord,
       "vertical cable chord (horizontal projection 0 vs scale 12): the (H,V) catenary "
       "parameterization degenerates; vertical hangers are not supported by this kernel (E10a "
       "follow-up)"},
      {"chord exactly 1.05 L0", 105, 0, 100, 1, 1, CableError::Kind::Overstretched,
       "chord length 105 exceeds the stretched cable length admissible within the linear-elastic "
       "model (105 at 0.05 mean strain)"},
      {"weightless, chord = L0", 60, 80, 100, 1, 0, CableError::Kind::WeightlessSlack,
       "weightless cable with chord 100 <= L0 100: zero tension, indeterminate geometry"},
      // L0^2 overflows in the starting guess, which comes out NaN: that must never pass as
      // a converged state.
      {"NaN starting state", 1e150, 0, 1e160, 1e8, 1, CableError::Kind::NoConvergence,
       "catenary-newton did not converge within 0 iterations"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const CableEndForces f = solve_catenary(CatenaryOptions{}, c.dx, c.dz, c.l0, c.ea, c.w);
      ADD_FAILURE() << "solved with H = " << f.h;
    } catch (const CableError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(e.what(), c.text);
    }
  }
}

TEST(Catenary, ReturnedStateIsAlwaysClosed) {
  // Whatever the options, a returned state closes on the anchors (at worst through the stall
  // fallback at 1e-11 of the scale); otherwise the solve reports non-convergence.
  const CatenaryOptions options[] = {{0, 1e-12}, {1, 1e-12}, {7, kNaN}, {100, 0.0}, {100, -1.0}};
  int refused = 0;
  for (const CatenaryOptions& opts : options) {
    SCOPED_TRACE(opts.max_iter);
    try {
      const CableEndForces f = solve_catenary(opts, 100, 30, 120, 1e8, 2);
      const CatenaryProjection p = projection(f.h, f.v1, f.l0, f.ea, f.w);
      EXPECT_LE(std::max(std::abs(p.lx - 100), std::abs(p.lz - 30)), 1e-11 * 120);
    } catch (const CableError& e) {
      EXPECT_EQ(e.kind(), CableError::Kind::NoConvergence);
      ++refused;
    }
  }
  // Both capped runs must refuse; the others may either refuse or return a closed state.
  EXPECT_GE(refused, 2);  // at least the capped runs
  try {
    solve_catenary({0, 1e-12}, 100, 30, 120, 1e8, 2);
  } catch (const CableError& e) {
    EXPECT_STREQ(e.what(), "catenary-newton did not converge within 0 iterations");
  }
}

TEST(Catenary, LengthSolveRefusals) {
  struct Case { const char* name; double dx, dz, h, ea, w; std::string text; };
  // H is checked after EA and w. In "overstretched" H = EA = 1e6 gives an L0 near 50, so the chord
  // 100 exceeds 1.05*50 = 52.5.
  const Case cases[] = {
      {"NaN H", 10, 0, kNaN, 1, 1, "non-finite cable input: h"},
      {"infinite dz", 10, kInf, 1, 1, 1, "non-finite cable input: dz"},
      {"zero EA", 10, 0, 1, 0, 1, "cable EA must be > 0 (got 0)"},
      {"negative weight", 10, 0, 1, 1, -2, "cable weight per length must be >= 0 (got -2)"},
      {"zero H", 10, 0, 0, 1, 1, "tension-control target must be > 0 (got 0)"},
      {"vertical chord", 0, 8, 1, 1, 1,
       "vertical cable chord (horizontal projection 0 vs scale 8): the (H,V) catenary "
       "parameterization degenerates; vertical hangers are not supported by this kernel (E10a "
       "follow-up)"},
      // A tension far beyond EA would need more than 5 % strain.
      {"overstretched", 100, 0, 1e6, 1e6, 1, "chord length 100 exceeds the stretched cable length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      solve_catenary_l0(CatenaryOptions{}, c.dx, c.dz, c.h, c.ea, c.w);
      ADD_FAILURE() << "no error";
    } catch (const CableError& e) {
      // Only the prefix is compared, because the admissible length in the message depends on the
      // solved L0.
      EXPECT_EQ(std::string(e.what()).substr(0, c.text.size()), c.text);
    }
  }
}

}  // namespace
