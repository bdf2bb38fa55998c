// ULS capacity on the action's ray: hand-derived stress-block values, the pivot extremes, the turn
// of the neutral axis for biaxial actions, the justification row and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "brq_rc/capacity.hpp"
#include "brq_rc/rc_error.hpp"
#include "rc_fixtures.hpp"

namespace brq_rc::testing {
namespace {

using capacity::justify_uls;
using capacity::ultimate_capacity;

constexpr double kAlpha = 17.0 / 21.0, kBeta = 99.0 / 238.0;  // parabola-rectangle block, n = 2

struct Beam {  // 0.3 x 0.5, d = 0.45, 3 bars of 20 mm at the bottom
  double b = 0.3, h = 0.5, d = 0.45;
  ConcreteSection section = rectangle(0.3, 0.5, 3, 1000);
  std::vector<Rebar> bars;
  Beam() { add_row(bars, 3, 0.02, 0.25 - 0.45, 0.1); }
  double as() const { return 3 * bar_area(0.02); }
};

std::string error_of(const ConcreteSection& s, const std::vector<Rebar>& bars, SectionAction a) {
  try {
    ultimate_capacity(s, bars, a);
  } catch (const RcError& e) {
    return e.what();
  }
  return "no error";
}

TEST(UltimateCapacity, SinglyReinforcedBendingIsTheStressBlock) {
  const Beam beam;
  const double x = beam.as() * kFyd / (kAlpha * beam.b * kFcd);
  const double mrd = beam.as() * kFyd * (beam.d - kBeta * x);
  EXPECT_NEAR(mrd, 170.0e3, 0.05e3);
  const SectionAction r = ultimate_capacity(beam.section, beam.bars, {0.0, -1.0, 0.0});
  EXPECT_NEAR(r.my, -mrd, 1e-3 * mrd);
  EXPECT_NEAR(r.n, 0.0, 1e-9 * mrd);
  EXPECT_NEAR(r.mz, 0.0, 1e-12 * mrd);
  const capacity::Justification j = justify_uls(beam.section, beam.bars, {0.0, -85e3, 0.0});
  EXPECT_NEAR(j.value, 85e3 / mrd, 1e-3);
  EXPECT_EQ(j.label, "ULS interaction utilization (N,My,Mz)");
  EXPECT_EQ(j.unit, "");
  EXPECT_EQ(j.citation, "EN 1992-1-1 §6.1");
  EXPECT_EQ(j.margin, 1.0 - j.value);
  EXPECT_FALSE(j.failed);
}

TEST(UltimateCapacity, RayThroughTheBalancedPointReturnsIt) {
  Beam beam;
  add_row(beam.bars, 3, 0.02, 0.25 - 0.05, 0.1);  // 3 bars also at the top, d' = 0.05
  const double ecu = 0.0035, d2 = 0.05;
  const double xb = beam.d * ecu / (ecu + kFyd / kEs);
  const double top_steel = -std::min(kEs * ecu * (xb - d2) / xb, kFyd);
  const double concrete = -kAlpha * beam.b * kFcd * xb;
  const double nb = concrete + beam.as() * top_steel + beam.as() * kFyd;
  const double mb = concrete * (0.25 - kBeta * xb) + beam.as() * top_steel * (0.25 - d2) +
                    beam.as() * kFyd * (0.25 - beam.d);
  const SectionAction r = ultimate_capacity(beam.section, beam.bars, {nb, mb, 0.0});
  EXPECT_NEAR(r.n, nb, 1e-3 * std::abs(nb));
  EXPECT_NEAR(r.my, mb, 1e-3 * std::abs(mb));
}

TEST(UltimateCapacity, PureCompressionAndTension) {
  const Beam beam;
  double concrete_area = 0.0;
  for (const ConcreteFibre& f : beam.section.fibres) concrete_area += f.area;
  const double steel = std::max(-kFyd, -kEs * 0.002) * beam.as();
  const SectionAction c = ultimate_capacity(beam.section, beam.bars, {-1.0, 0.0, 0.0});
  EXPECT_NEAR(c.n, -kFcd * concrete_area + steel, 1e-9 * kFcd * concrete_area);
  const SectionAction t = ultimate_capacity(beam.section, beam.bars, {1.0, 0.0, 0.0});
  EXPECT_NEAR(t.n, kFyd * beam.as(), 1e-9 * kFyd * beam.as());
  // An unsymmetric cage keeps the moment of its uniform plane.
  EXPECT_NEAR(t.my, kFyd * beam.as() * (0.25 - beam.d), 1e-6);
}

TEST(UltimateCapacity, BiaxialCapacityLiesOnTheActionsRay) {
  // 0.3 x 0.6, two 20 mm bars in each corner; the neutral axis perpendicular to the moment gives
  // a capacity about 36 degrees off the action and an unconservative utilization near 0.40.
  const ConcreteSection s = rectangle(0.3, 0.6, 30, 60);
  std::vector<Rebar> bars;
  for (double z : {-0.25, 0.25}) add_row(bars, 4, 0.02, z, 0.1);
  for (Rebar& bar : bars) bar.y = bar.y < 0.0 ? std::min(bar.y, -0.08) : std::max(bar.y, 0.08);
  const SectionAction a{-500e3, -100e3, -100e3};
  const SectionAction r = ultimate_capacity(s, bars, a);
  const double m_r = std::hypot(r.my, r.mz);
  EXPECT_LE(std::abs(a.my * r.mz - a.mz * r.my) / std::hypot(a.my, a.mz), 1e-9 * m_r);
  EXPECT_NEAR(r.n / m_r, a.n / std::hypot(a.my, a.mz), 1e-8);  // same ray in (N, |M|)
  EXPECT_GT(r.my * a.my + r.mz * a.mz, 0.0);
  const double u = justify_uls(s, bars, a).value;
  EXPECT_NEAR(u, 0.615, 0.01);
}

// Biaxial actions around the clock and from heavy compression to tension: every answer is a point
// on the action's ray, or the refusal that says how far off the ray the refinement stayed.
TEST(UltimateCapacity, BiaxialSweepLandsOnTheRayOrSaysWhy) {
  const ConcreteSection s = rectangle(0.3, 0.6, 15, 30);
  std::vector<Rebar> bars;
  for (double z : {-0.25, 0.25}) add_row(bars, 3, 0.02, z, 0.1);
  int refused = 0, total = 0;
  for (double n : {-2e6, -1.5e6, -1e6, -0.5e6, 0.0, 0.3e6}) {
    for (int degrees = 0; degrees < 360; degrees += 15) {
      const double phi = degrees * kPi / 180.0;
      const SectionAction a{n, 100e3 * std::cos(phi), 100e3 * std::sin(phi)};
      SCOPED_TRACE(::testing::Message() << "N " << n << " at " << degrees << " degrees");
      ++total;
      try {
        const SectionAction r = ultimate_capacity(s, bars, a);
        const double m = std::hypot(a.my, a.mz), m_r = std::hypot(r.my, r.mz);
        EXPECT_LE(std::abs(a.my * r.mz - a.mz * r.my) / m, 1e-9 * m_r);
        EXPECT_GT(r.my * a.my + r.mz * a.mz, 0.0);
        EXPECT_NEAR(r.n * m, a.n * m_r, 1e-8 * std::hypot(r.n, m_r) * m);
      } catch (const RcError& e) {
        ++refused;
        EXPECT_EQ(std::string(e.what()).rfind("ULS capacity: the capacity moment stays ", 0), 0u) << e.what();
      }
    }
  }
  std::printf("biaxial sweep: %d of %d actions refused as off the ray\n", refused, total);
}

TEST(UltimateCapacity, SymmetricSectionAlongAnAxisKeepsTheUnturnedAxis) {
  // Doubly symmetric: the capacity for My alone has no Mz and scaling the action scales u.
  const ConcreteSection s = rectangle(0.3, 0.6, 6, 60);
  std::vector<Rebar> bars;
  add_row(bars, 2, 0.02, -0.25, 0.1);
  add_row(bars, 2, 0.02, 0.25, 0.1);
  const SectionAction r = ultimate_capacity(s, bars, {-300e3, 80e3, 0.0});
  EXPECT_NEAR(r.mz, 0.0, 1e-12 * r.my);
  const double u1 = justify_uls(s, bars, {-300e3, 80e3, 0.0}).value;
  const capacity::Justification j3 = justify_uls(s, bars, {-900e3, 240e3, 0.0});
  EXPECT_NEAR(j3.value, 3.0 * u1, 1e-12 * u1);
  EXPECT_EQ(j3.failed, j3.value > 1.0);
  EXPECT_TRUE(justify_uls(s, bars, {-1e8, 0.0, 0.0}).failed);
}

TEST(UltimateCapacity, RebarsOnlyStillHaveACapacity) {
  std::vector<Rebar> bars;
  add_row(bars, 2, 0.02, -0.25, 0.1);
  add_row(bars, 2, 0.02, 0.25, 0.1);
  const SectionAction r = ultimate_capacity(ConcreteSection{ec2_law(), {}, kEs}, bars, {0.0, 1.0, 0.0});
  EXPECT_GT(r.my, 0.0);
}

TEST(Justification, ZeroActionIsNotChecked) {
  const capacity::Justification j = justify_uls(ConcreteSection{LinearElastic{-1.0}, {}, 0.0}, {}, {});
  EXPECT_EQ(j.value, 0.0);
  EXPECT_EQ(j.margin, 1.0);
  EXPECT_FALSE(j.failed);
}

TEST(UltimateCapacity, RefusesBadInputInOrder) {
  const Beam beam;
  ConcreteSection elastic = beam.section;
  elastic.law = LinearElastic{30e9};
  ConcreteSection bad_pr = beam.section;
  bad_pr.law = ParabolaRectangle{kFcd, 0.002, 0.0035, 0.0};
  ConcreteSection no_e = beam.section;
  no_e.steel_e = NAN;
  const std::string no_ultimate =
      "capacity requested on a concrete law with no ultimate strain (need a parabola-rectangle law with "
      "eps_cu2/eps_c2)";
  EXPECT_EQ(error_of(elastic, beam.bars, {NAN, 0.0, 0.0}), "non-finite section action component: N");
  EXPECT_EQ(error_of(elastic, beam.bars, {1.0, 0.0, 0.0}), no_ultimate);
  ConcreteSection bilinear = beam.section;
  bilinear.law = Bilinear{30e9, -1.0};  // refused before its parameters are read
  EXPECT_EQ(error_of(bilinear, beam.bars, {1.0, 0.0, 0.0}), no_ultimate);
  EXPECT_EQ(error_of(bad_pr, beam.bars, {1.0, 0.0, 0.0}), "sigma-epsilon law parameter n must be finite and > 0");
  EXPECT_EQ(error_of(no_e, beam.bars, {1.0, 0.0, 0.0}), "sigma-epsilon law parameter steel_e must be finite and > 0");
  EXPECT_EQ(error_of(beam.section, {{0.0, 0.0, -1.0, kFyd}}, {1.0, 0.0, 0.0}), "rebar 0 has non-positive area");
  EXPECT_EQ(error_of(ConcreteSection{ec2_law(), {}, kEs}, {}, {1.0, 0.0, 0.0}),
            "degenerate section: the sup-tangent matrix is singular (cannot resist one of N/My/Mz)");
  // Plain concrete cannot take tension: no plane crosses a tensile ray.
  EXPECT_EQ(error_of(beam.section, {}, {1.0, 1.0, 0.0}),
            "interaction-surface radial search could not bracket the capacity (empty section, or no depth along "
            "the loading direction)");
}

}  // namespace
}  // namespace brq_rc::testing
