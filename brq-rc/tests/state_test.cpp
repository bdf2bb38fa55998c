// Section-state solve: closed forms of the cracked section, round trips, errors in their order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "brq_rc/rc_error.hpp"
#include "brq_rc/state.hpp"
#include "rc_fixtures.hpp"

namespace brq_rc::testing {
namespace {

// Quiet NaN for the non-finite input cases.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns the RcError text from solve_state, or "no error" when it succeeds.
std::string error_of(const ConcreteSection& s, const std::vector<Rebar>& bars, SectionAction a) {
  try {
    state::solve_state(s, bars, a);
  } catch (const RcError& e) {
    return e.what();
  }
  return "no error";
}

TEST(SolveState, ZeroActionReturnsTheZeroPlane) {
  // Plain concrete, no bars, zero action: the test expects exactly the zero plane, not merely a
  // plane within tolerance.
  const SectionState st = state::solve_state(rectangle(0.3, 0.5, 2, 10), {}, {});
  EXPECT_EQ(st.eps0, 0.0);
  EXPECT_EQ(st.ky, 0.0);
  EXPECT_EQ(st.kz, 0.0);
  EXPECT_TRUE(st.converged);
}

TEST(SolveState, LinearElasticRectangleIsTheBeamFormula) {
  // One Newton step: the tangent is the sup tangent. eps0 = N/(EA), ky = My/(EI), kz = -Mz/(EI_z)
  // with the sign of eps = ... - kz*y and Mz = -sum(s*A*y).
  const double e = 30e9, b = 0.3, h = 0.5;
  // The inertias below are summed over the same 30 × 50 fibre grid rather than taken as b·h³/12,
  // so the closed form matches the discrete section to 1e-12.
  const ConcreteSection s = rectangle(b, h, 30, 50, LinearElastic{e});
  double iy = 0.0, iz = 0.0;
  for (const ConcreteFibre& f : s.fibres) {
    iy += f.area * f.z * f.z;
    iz += f.area * f.y * f.y;
  }
  const SectionAction a{1e5, 2e4, -3e4};
  const SectionState st = state::solve_state(s, {}, a);
  EXPECT_NEAR(st.eps0, a.n / (e * b * h), 1e-12 * std::abs(st.eps0));
  EXPECT_NEAR(st.ky, a.my / (e * iy), 1e-12 * std::abs(st.ky));
  EXPECT_NEAR(st.kz, a.mz / (e * iz), 1e-12 * std::abs(st.kz));
}

TEST(SolveState, CrackedRectangleMatchesTheClassicQuadratic) {
  // Singly reinforced, no concrete in tension. A small moment keeps the concrete near the origin
  // of the parabola, whose modulus there is n*fcd/eps_c2: the elastic cracked section.
  const double b = 0.3, h = 0.5, d = 0.45, as = 3 * bar_area(0.02);
  // Two fibres across and 2000 down give fine steps in z, so the compressed depth is resolved
  // within the 0.2% tolerance.
  const ConcreteSection s = rectangle(b, h, 2, 2000);
  // A single bar with the area of three 20 mm bars, at z = h/2 − d = −0.2.
  const std::vector<Rebar> bars{{0.0, h / 2 - d, as, kFyd}};
  // ec = 2 × 20e6 / 0.002 = 2e10 Pa, so ratio = 200e9 / 2e10 = 10.
  const double ec = 2.0 * kFcd / 0.002, ratio = kEs / ec;
  // b*x^2/2 = ratio*As*(d - x)
  const double x = (-ratio * as + std::sqrt(ratio * ratio * as * as + 2.0 * b * ratio * as * d)) / b;
  const double icr = b * x * x * x / 3.0 + ratio * as * (d - x) * (d - x);
  const double m = -1e3;  // N*m, compresses the top
  const SectionState st = state::solve_state(s, bars, {0.0, m, 0.0});
  // The top fibre is at z = +h/2 and the steel at h/2 − d.
  const double eps_top = st.eps0 + st.ky * h / 2;
  const double eps_steel = st.eps0 + st.ky * (h / 2 - d);
  // The neutral axis is where eps0 + ky·z = 0, at z = −eps0/ky; its depth from the top is h/2
  // minus that.
  const double x_solved = h / 2 - (-st.eps0 / st.ky);
  EXPECT_NEAR(x_solved, x, 2e-3 * x);
  // Steel stress of the transformed cracked section: ratio·|M|·(d − x)/I_cr.
  EXPECT_NEAR(kEs * eps_steel, ratio * std::abs(m) * (d - x) / icr, 3e-3 * kEs * eps_steel);
  EXPECT_LT(eps_top, 0.0);
}

// The target is built from an arbitrary plane's own resultants, so a solution exists; the check
// compares resultants, not planes.
TEST(SolveState, RecoversAPlaneFromItsOwnResultants) {
  const ConcreteSection s = rectangle(0.3, 0.6, 12, 24);
  std::vector<Rebar> bars;
  add_row(bars, 3, 0.02, -0.25, 0.1);
  add_row(bars, 2, 0.016, 0.25, 0.1);
  const std::vector<state::Fibre> fibres = state::fibre_list(s, bars);
  const state::Vec3 plane{-2e-4, -3e-3, 1e-3};
  const state::Vec3 r = state::assemble(fibres, plane).resultants;
  const SectionState st = state::solve_state(s, bars, {r[0], r[1], r[2]});
  const state::Vec3 back = state::assemble(fibres, {st.eps0, st.ky, st.kz}).resultants;
  // A relative 1e-10 plus an absolute 1e-6, so components near zero are not held to a purely
  // relative bound.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], r[i], 1e-10 * std::abs(r[i]) + 1e-6);
}

TEST(SolveState, TensionBeyondTheBarsIsOutsideTheCapacity) {
  // Two bars of 1e-3 m² make 2e-3 m² in all. The target 2.1e-3 × kFyd is 5% above 2e-3 × kFyd, and
  // the solve runs to its 400-iteration cap.
  std::vector<Rebar> bars{{0.0, -0.2, 1e-3, kFyd}, {0.0, 0.2, 1e-3, kFyd}};
  EXPECT_EQ(error_of(rectangle(0.3, 0.5, 3, 10), bars, {2.1e-3 * kFyd, 0.0, 0.0}),
            "section-state solve did not converge after 400 iterations (target outside the section capacity)");
}

TEST(SolveState, RefusesBadInputInOrder) {
  const ConcreteSection ok = rectangle(0.3, 0.5, 2, 4);
  const std::vector<Rebar> bars{{0.0, -0.2, 1e-3, kFyd}};
  auto with_law = [&](ConcreteLaw law) { ConcreteSection s = ok; s.law = law; return s; };
  // The 2 × 4 grid holds fibres 0 to 7, so a fibre appended here is index 8.
  auto with_fibre = [&](ConcreteFibre f) { ConcreteSection s = ok; s.fibres.push_back(f); return s; };
  ConcreteSection no_steel_e = ok;
  no_steel_e.steel_e = 0.0;
  ConcreteSection flat = ok;
  // With every fibre at z = 0 and no bars, the My row of the sup-tangent matrix is all zero, so
  // the matrix is singular.
  for (ConcreteFibre& f : flat.fibres) f.z = 0.0;
  struct Case {
    ConcreteSection section;
    std::vector<Rebar> bars;
    SectionAction action;
    std::string message;
  } cases[] = {
      {ok, bars, {kNaN, kNaN, 0.0}, "non-finite section action component: N"},
      {ok, bars, {0.0, 0.0, INFINITY}, "non-finite section action component: Mz"},
      {with_law(ParabolaRectangle{kFcd, 0.004, 0.0035, 2.0}), bars, {},
       "sigma-epsilon law parameter eps_cu2 must be finite and > 0"},
      {with_law(ParabolaRectangle{kFcd, 0.002, 0.0035, kNaN}), bars, {},
       "sigma-epsilon law parameter n must be finite and > 0"},
      {with_law(Bilinear{30e9, -1.0}), bars, {}, "sigma-epsilon law parameter fy must be finite and > 0"},
      {with_law(LinearElastic{0.0}), bars, {}, "sigma-epsilon law parameter e must be finite and > 0"},
      {no_steel_e, bars, {}, "sigma-epsilon law parameter steel_e must be finite and > 0"},
      {with_fibre({0.0, kNaN, 1.0}), bars, {}, "concrete fibre 8 is malformed: non-finite"},
      {with_fibre({0.0, 0.0, -1.0}), bars, {}, "concrete fibre 8 is malformed: negative area"},
      {ok, {{0.0, 0.0, 1e-3, kNaN}}, {}, "non-finite rebar input: rebar"},
      {ok, {bars[0], {0.0, 0.1, 0.0, kFyd}}, {}, "rebar 1 has non-positive area"},
      {ok, {{0.0, 0.1, 1e-3, 0.0}}, {}, "rebar 0 has non-positive fyk"},
      {ConcreteSection{ec2_law(), {}, kEs}, {}, {1.0, 0.0, 0.0},
       "degenerate section: the sup-tangent matrix is singular (cannot resist one of N/My/Mz)"},
      {flat, {}, {1.0, 0.0, 0.0},
       "degenerate section: the sup-tangent matrix is singular (cannot resist one of N/My/Mz)"},
  };
  // The cases follow the validation order. The first has NaN in both N and My, and only N, the
  // first failing component, is reported.
  for (const Case& c : cases) EXPECT_EQ(error_of(c.section, c.bars, c.action), c.message) << c.message;
  // A fibre of zero area is accepted; only negative areas are refused.
  EXPECT_EQ(error_of(with_fibre({0.0, 0.0, 0.0}), bars, {}), "no error");  // a zero area is accepted
}

TEST(Lu3, PivotsOnTheLargestAndRefusesOnlyAnExactZero) {
  // Column 0 holds 0, 4, 1, so row 1 becomes the first pivot and row[0] is 1. Each row of k sums
  // to the matching entry of b, hence the all-ones solution.
  const state::Mat3 k{{{0.0, 2.0, 1.0}, {4.0, 1.0, 0.0}, {1.0, 0.0, 3.0}}};
  const auto f = state::lu3(k);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->row[0], 1);
  const state::Vec3 x = state::lu_solve3(*f, {3.0, 5.0, 4.0});  // solution (1, 1, 1)
  for (double v : x) EXPECT_NEAR(v, 1.0, 1e-15);
  // There is no relative threshold: a 1e-300 diagonal factorizes.
  EXPECT_TRUE(state::lu3({{{1e-300, 0.0, 0.0}, {0.0, 1e-300, 0.0}, {0.0, 0.0, 1e-300}}}));
  // The second row is twice the first, so after column 0 is eliminated both remaining column-1
  // entries are exactly zero.
  EXPECT_FALSE(state::lu3({{{1.0, 2.0, 0.0}, {2.0, 4.0, 0.0}, {0.0, 0.0, 1.0}}}));
}

TEST(RebarLayout, MirrorsAndSums) {
  RebarLayout layout{{{0.1, 0.2, 1e-4, kFyd}, {-0.1, 0.2, 2e-4, kFyd}}};
  // Axis Y flips z, and images are appended after the originals. So bars[2] is bar 0 with z =
  // −0.2, and bars[3] keeps bar 1's y of −0.1.
  layout.mirror(MirrorAxis::Y);
  ASSERT_EQ(layout.bars.size(), 4u);
  EXPECT_EQ(layout.bars[2].z, -0.2);
  EXPECT_EQ(layout.bars[3].y, -0.1);
  RebarLayout one{{{0.1, 0.2, 1e-4, kFyd}}};
  one.mirror(MirrorAxis::Z);
  // Each call doubles the list: 1 bar, then 2, then 4.
  one.mirror(MirrorAxis::Z);
  EXPECT_EQ(one.bars.size(), 4u);
  // Equal areas at y = ±0.1 cancel to centroid_y 0. 1e-4 + 1e-4 is exactly 2e-4, while the z
  // centroid is a quotient and is compared within a few ULPs.
  const LayoutProperties p = RebarLayout{{{0.1, 0.05, 1e-4, 1.0}, {-0.1, 0.05, 1e-4, 1.0}}}.properties();
  EXPECT_EQ(p.total_area, 2e-4);
  EXPECT_EQ(p.centroid_y, 0.0);
  EXPECT_DOUBLE_EQ(p.centroid_z, 0.05);
  EXPECT_EQ(p.bar_count, 2u);

  auto message = [](RebarLayout l) {
    try {
      l.properties();
    } catch (const RcError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message({}), "rebar layout has no bars");
  // z is checked before area, so with both NaN the message names rebar.z.
  EXPECT_EQ(message({{{0.0, kNaN, kNaN, 1.0}}}), "non-finite rebar input: rebar.z");
  EXPECT_EQ(message({{{0.0, 0.0, 1.0, kNaN}}}), "non-finite rebar input: rebar.fyk");
  // Bar 0 is valid, so the index reported is 1.
  EXPECT_EQ(message({{{0.0, 0.0, 1.0, 1.0}, {0.0, 0.0, -1.0, 1.0}}}), "rebar 1 has non-positive area");
  EXPECT_EQ(message({{{0.0, 0.0, 1.0, 0.0}}}), "rebar 0 has non-positive fyk");
}

}  // namespace
}  // namespace brq_rc::testing
