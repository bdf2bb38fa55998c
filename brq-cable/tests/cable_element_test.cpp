/*
 * Checks that the 3D cable element places the planar kernel solution along its horizontal chord.
 * Its nodal tangent stiffness is compared with central differences of re-solved elements, and the
 * element's refusal texts are matched in full. The equivalent-modulus surrogate is checked on its
 * weightless, threshold and sagging cases and its own refusals. Each test builds its inputs, calls
 * solve_cable_element or k_comb, and compares against values computed directly in the test.
 */
#include "brq_cable/element3.hpp"
#include "brq_cable/surrogate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using brq_cable::CableError;
using brq_cable::CatenaryOptions;
using brq_cable::element3::solve_cable_element;
using brq_model::Vec3;

TEST(CableElement, PlacesThePlanarSolutionAlongTheHorizontalChord) {
  // p2 - p1 = (60, 80, 10), so the horizontal chord is hypot(60, 80) = 100 with dz = 10, the same
  // planar problem solved directly below.
  const Vec3 p1{1.0, 2.0, 3.0}, p2{61.0, 82.0, 13.0};  // horizontal chord 100 along (0.6, 0.8)
  const auto e = solve_cable_element(p1, p2, CatenaryOptions{}, 110.0, 1e7, 2.0);
  const auto plane = brq_cable::kernel::solve_catenary({}, 100.0, 10.0, 110.0, 1e7, 2.0);
  EXPECT_NEAR(e.dxh, 100.0, 1e-12);
  EXPECT_NEAR(e.plane.h, plane.h, 1e-9 * plane.h);
  EXPECT_NEAR(e.e_h[0], 0.6, 1e-15);
  EXPECT_NEAR(e.e_h[1], 0.8, 1e-15);
  EXPECT_EQ(e.e_h[2], 0.0);
  EXPECT_NEAR(e.n_h[0], -0.8, 1e-15);
  EXPECT_NEAR(e.n_h[1], 0.6, 1e-15);
  // The anchors share the cable's weight; horizontal pulls balance.
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(e.f1[i] + e.f2[i], 0.0, 1e-9 * e.plane.h);
  // V1 - V2 = -w*L0 = -2*110 = -220.
  EXPECT_NEAR(e.f1[2] + e.f2[2], -2.0 * 110.0, 1e-9);
  EXPECT_NEAR(e.f1[0], e.plane.h * 0.6, 1e-9);
  // Exact equality holds because the element copies V1 into the vertical force unchanged.
  EXPECT_EQ(e.f1[2], e.plane.v1);
}

// K relates a displacement of anchor 2 to the change of the force the anchor must apply to hold
// the cable (-f2); compare it with central differences of re-solved elements.
TEST(CableElement, TangentStiffnessMatchesFiniteDifferences) {
  struct Case { const char* name; Vec3 p2; double l0, ea, w; };
  const Case cases[] = {
      {"sagging", {60.0, 80.0, 10.0}, 115.0, 1e7, 2.0},
      {"taut", {-30.0, 40.0, -20.0}, 53.5, 1e5, 0.01},
      {"slack, steep", {5.0, -3.0, 40.0}, 60.0, 1e9, 1.0},
  };
  // Tightened to 1e-14 so the difference of two re-solved forces reflects the displacement rather
  // than each solve's closure error.
  const CatenaryOptions opts{100, 1e-14};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 p1{0.0, 0.0, 0.0};
    const auto e = solve_cable_element(p1, c.p2, opts, c.l0, c.ea, c.w);
    const auto k = e.k_node();
    double kmax = 0.0;
    for (const auto& row : k) for (double v : row) kmax = std::max(kmax, std::abs(v));
    // The step scales with the horizontal chord, and the tolerance below with the largest
    // stiffness entry.
    const double step = 1e-6 * e.dxh;
    for (int j = 0; j < 3; ++j) {
      Vec3 up = c.p2, down = c.p2;
      (&up.x)[j] += step;
      (&down.x)[j] -= step;
      const auto fu = solve_cable_element(p1, up, opts, c.l0, c.ea, c.w);
      const auto fd = solve_cable_element(p1, down, opts, c.l0, c.ea, c.w);
      for (int i = 0; i < 3; ++i) {
        // K is the stiffness of the force the anchor must apply, -f2, hence the sign.
        const double want = -(fu.f2[i] - fd.f2[i]) / (2.0 * step);
        EXPECT_NEAR(k[i][j], want, 1e-5 * kmax) << "K[" << i << "][" << j << "]";
      }
    }
    // The pair matrix must be exactly symmetric, and each row must sum to zero within rounding.
    const auto kp = e.k_pair();
    for (int i = 0; i < 6; ++i) {
      double row = 0.0;
      for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(kp[i][j], kp[j][i]);
        row += kp[i][j];
      }
      EXPECT_NEAR(row, 0.0, 1e-12 * kmax);
    }
  }
}

TEST(CableElement, Refusals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case { const char* name; Vec3 p1, p2; double l0; std::string text; };
  // In the first case p1.y and p2.x are both NaN; the x pair is checked first, so "p.x" is
  // reported.
  const Case cases[] = {
      {"x checked before y", {0, nan, 0}, {nan, 0, 0}, 10, "non-finite cable input: p.x"},
      {"z of the second point", {0, 0, 0}, {1, 1, nan}, 10, "non-finite cable input: p.z"},
      {"vertical", {1, 1, 0}, {1, 1, 10}, 12,
       "vertical cable chord (horizontal projection 0 vs scale 12): the (H,V) catenary "
       "parameterization degenerates; vertical hangers are not supported by this kernel (E10a "
       "follow-up)"},
      {"planar error passes through", {0, 0, 0}, {3, 4, 0}, -5, "cable L0 must be > 0 (got -5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      solve_cable_element(c.p1, c.p2, {}, c.l0, 1e6, 1.0);
      ADD_FAILURE() << "no error";
    } catch (const CableError& e) {
      EXPECT_EQ(e.what(), c.text);
    }
  }
}

TEST(CableSurrogate, SeriesStiffnessAndSagNote) {
  using brq_cable::surrogate::k_comb;
  // Weightless: k_comb = 2e6/100 = 2e4 exactly, with infinite k_sag.
  const auto weightless = k_comb(2e6, 100.0, 0.0, 500.0);
  EXPECT_EQ(weightless.k_comb, 2e4);
  EXPECT_EQ(weightless.k_sag, std::numeric_limits<double>::infinity());
  EXPECT_FALSE(weightless.note);

  // chi = 1*0.1/1 = 0.1 sits exactly on the threshold, and k_sag = 12/(0.01*1) = 1200.
  const auto at_threshold = k_comb(1e6, 1.0, 0.1, 1.0);
  EXPECT_EQ(at_threshold.chi, 0.1);
  EXPECT_FALSE(at_threshold.note);
  EXPECT_NEAR(at_threshold.k_sag, 1200.0, 1e-9);
  EXPECT_NEAR(at_threshold.k_comb, 1.0 / (1e-6 + 1.0 / 1200.0), 1e-9);

  // chi = 0.2 gives the error bound 0.04/10 = 0.004, printed as 4.000e-3 in the note.
  const auto sagging = k_comb(1e6, 1.0, 0.2, 1.0);
  ASSERT_TRUE(sagging.note);
  EXPECT_EQ(*sagging.note,
            "NOTE: cable sag parameter w*Lc/H = 0.200000 exceeds 0.1: the linear (Ernst) surrogate "
            "stiffness error bound chi^2/10 = 4.000e-3 exceeds 1e-3 relative; use the exact "
            "catenary regime");
  EXPECT_NEAR(sagging.error_bound, 0.004, 1e-15);
}

TEST(CableSurrogate, Refusals) {
  using brq_cable::surrogate::k_comb;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { double ea, lc, w, h; std::string text; };
  // In the first case lc is infinite and w is NaN; lc comes earlier in the check order, so it is
  // the one reported.
  const Case cases[] = {
      {1, inf, std::nan(""), 1, "non-finite cable input: lc"},
      {1, 1, 1, -inf, "non-finite cable input: h"},
      {0, 1, 1, 1, "cable EA must be > 0 (got 0)"},
      {1, 0, 1, 1, "cable L0 must be > 0 (got 0)"},
      {1, 1, -1, 1, "cable weight per length must be >= 0 (got -1)"},
      {1, 1, 1, 0, "tension-control target must be > 0 (got 0)"},
  };
  for (const Case& c : cases) {
    try {
      k_comb(c.ea, c.lc, c.w, c.h);
      ADD_FAILURE() << c.text;
    } catch (const CableError& e) {
      EXPECT_EQ(e.what(), c.text);
    }
  }
}

}  // namespace
