/*
 * Checks the bond of pretensioned tendons and the loss from anchorage draw-in. A BondLaw gives the
 * transmitted fraction of force at a distance s from a free end over a transmission length,
 * together with its slope. PretensionBond applies it from each transferring end of a bar, giving a
 * fraction that ramps up from the ends and a signed shear density. double_end_anchor_set spreads a
 * draw-in over one or both ends with friction, and the validation texts are pinned word for word.
 */
#include "brq_model/prestress/anchor_setback.hpp"
#include "brq_model/prestress/pretension_bond.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace brq_model::prestress;

TEST(BondLaw, FractionsAndDerivatives) {
  const BondLaw lin{BondLaw::Lineaire{}};
  const BondLaw par{BondLaw::Parabol{}};
  const BondLaw bil{BondLaw::Bilineaire{0.2, 0.6}};
  struct Case {
    const BondLaw* law;
    double s, f, df;
  };
  // With l_bt = 1, Lineaire is s clamped to [0, 1], with slope 1 strictly inside and 0 at either
  // end. Parabol is 2s − s², so 0.25 gives 0.4375 with slope 2 − 2s = 1.5. Bilineaire{0.2, 0.6}
  // climbs to 0.6 at s = 0.2 with slope 3, then to 1 at s = 1 with slope 0.4/0.8 = 0.5, so 0.6
  // gives 0.8; the knee itself takes the second slope.
  const Case cases[] = {
      {&lin, -0.1, 0.0, 0.0}, {&lin, 0.0, 0.0, 0.0}, {&lin, 0.25, 0.25, 1.0}, {&lin, 1.0, 1.0, 0.0}, {&lin, 3.0, 1.0, 0.0},
      {&par, 0.5, 0.75, 1.0}, {&par, 0.25, 0.4375, 1.5}, {&par, 2.0, 1.0, 0.0},
      {&bil, 0.1, 0.3, 3.0}, {&bil, 0.2, 0.6, 0.5}, {&bil, 0.6, 0.8, 0.5}, {&bil, 1.0, 1.0, 0.0}, {&bil, 1.5, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.law->fraction(c.s, 1.0), c.f, 1e-15) << "tag " << c.law->form.index() << " s " << c.s;
    EXPECT_NEAR(c.law->derivative(c.s, 1.0), c.df, 1e-15) << "tag " << c.law->form.index() << " s " << c.s;
  }
  EXPECT_EQ(lin.fraction(0.5, 0.0), 0.0);  // no transmission length: nothing bonded
}

// Linear law with both ends transferring force, so the bond ramps up from each end of the bar.
PretensionBond both_ends_free(double l_bt) {
  PretensionBond bond;
  bond.law = BondLaw{BondLaw::Lineaire{}};
  bond.l_bt = l_bt;
  bond.origin_transfer = true;
  bond.extremity_transfer = true;
  return bond;
}

TEST(PretensionBond, FractionRampsFromFreeEnds) {
  PretensionBond bond = both_ends_free(2.0);
  // With l_bt = 2 the fraction is the lower of the two ramps. x = 1 gives 1/2, and x = 9.5, which
  // is 0.5 from the far end, gives 0.25.
  EXPECT_EQ(bond.fraction_at(0.0, 10.0), 0.0);
  EXPECT_EQ(bond.fraction_at(1.0, 10.0), 0.5);
  EXPECT_EQ(bond.fraction_at(5.0, 10.0), 1.0);
  EXPECT_EQ(bond.fraction_at(9.5, 10.0), 0.25);
  bond.origin_offset = 1.0;  // the origin sits 1 m inside the member
  // The offset adds to the distance from the origin end: x = 0 is then 1 m in, giving 1/2.
  EXPECT_EQ(bond.fraction_at(0.0, 10.0), 0.5);
  bond.origin_transfer = false;
  // An origin end that does not transfer is fully bonded from the start.
  EXPECT_EQ(bond.fraction_at(0.0, 10.0), 1.0);
  // A transmission length longer than half the bar never reaches full bond.
  const PretensionBond short_bar = both_ends_free(6.0);
  // At mid-length each ramp has covered 5 of its 6 m.
  EXPECT_NEAR(short_bar.fraction_at(5.0, 10.0), 5.0 / 6.0, 1e-15);
  for (double x = 0.0; x <= 10.0; x += 0.5) EXPECT_LE(short_bar.fraction_at(x, 10.0), 5.0 / 6.0 + 1e-15);
  // Values never exceed 1, even for a bilinear law whose knee lies above it.
  PretensionBond odd = both_ends_free(1.0);
  odd.law = BondLaw{BondLaw::Bilineaire{0.5, 1.5}};
  EXPECT_LE(odd.fraction_at(0.5, 10.0), 1.0);
}

TEST(PretensionBond, ShearDensitySignsFollowTheGoverningRamp) {
  const PretensionBond bond = both_ends_free(2.0);
  // The density is the slope of the fraction along the bar: +1/l_bt = 0.5 on the origin ramp, −0.5
  // on the extremity ramp and 0 where bond is full.
  EXPECT_EQ(bond.shear_density_at(1.0, 10.0), 0.5);    // origin ramp
  EXPECT_EQ(bond.shear_density_at(5.0, 10.0), 0.0);    // plateau
  EXPECT_EQ(bond.shear_density_at(9.0, 10.0), -0.5);   // extremity ramp
  // Where the ramps cross (mid-length of a short bar) the origin side governs.
  const PretensionBond short_bar = both_ends_free(6.0);
  // At 5 both ramps give 5/6 and the origin's +1/6 is reported. Half a metre further the extremity
  // ramp is the lower one and gives −1/6.
  EXPECT_NEAR(short_bar.shear_density_at(5.0, 10.0), 1.0 / 6.0, 1e-15);
  EXPECT_NEAR(short_bar.shear_density_at(5.5, 10.0), -1.0 / 6.0, 1e-15);

  PretensionBond origin_only = bond;
  origin_only.extremity_transfer = false;
  EXPECT_EQ(origin_only.shear_density_at(1.0, 10.0), 0.5);
  EXPECT_EQ(origin_only.shear_density_at(9.0, 10.0), 0.0);
  PretensionBond extremity_only = bond;
  extremity_only.origin_transfer = false;
  // With the origin fully bonded, x = 1 lies on the plateau. The result must be a negative zero,
  // which only the signbit check can tell apart from +0.
  EXPECT_EQ(extremity_only.shear_density_at(1.0, 10.0), -0.0);
  EXPECT_TRUE(std::signbit(extremity_only.shear_density_at(1.0, 10.0)));
  EXPECT_EQ(extremity_only.shear_density_at(9.0, 10.0), -0.5);
}

TEST(AnchorSetback, SingleAndDoubleEnds) {
  const double ep = 195000.0, delta = 0.006;
  // With friction p the zone length is λ = √(k/p) ≈ 24.2 m here, and the loss at a single anchor
  // is 2·p·λ, which is 4λ for p = 2.
  const double k = ep * delta;  // 1170
  struct Case {
    AnchorEnds ends;
    double p, l;
    AnchorSetback expected;
  };
  const double lam = std::sqrt(k / 2.0);  // friction 2 MPa/m: lambda ~ 24.2 m
  const double w = 30.0 - lam;            // 30 m tendon: zones overlap
  // Each expected value is {dsigma_origin, omega_origin, dsigma_extremity, omega_extremity,
  // overlap}, and ExOr mirrors OrEx. A 20 m tendon is shorter than λ, so it loses k/20 + p·20 =
  // 58.5 + 40 = 98.5 over its whole length.
  const Case cases[] = {
      // Without friction the loss spreads over the whole tendon.
      {AnchorEnds::Or, 0.0, 40.0, {k / 40.0, 40.0, 0.0, 0.0, false}},
      {AnchorEnds::Ex, 0.0, 40.0, {0.0, 0.0, k / 40.0, 40.0, false}},
      {AnchorEnds::OrEx, 0.0, 40.0, {k / 40.0, 40.0, k / 40.0, 40.0, true}},
      // Long tendon: equal, separate zones.
      {AnchorEnds::OrEx, 2.0, 100.0, {4.0 * lam, lam, 4.0 * lam, lam, false}},
      {AnchorEnds::ExOr, 2.0, 100.0, {4.0 * lam, lam, 4.0 * lam, lam, false}},
      // Overlapping zones: the second end slips into the relaxed zone of the first.
      {AnchorEnds::OrEx, 2.0, 30.0, {4.0 * lam, lam, (k + 2.0 * 2.0 * 30.0 * w - 2.0 * w * w) / 30.0, 30.0, true}},
      {AnchorEnds::ExOr, 2.0, 30.0, {(k + 2.0 * 2.0 * 30.0 * w - 2.0 * w * w) / 30.0, 30.0, 4.0 * lam, lam, true}},
      // Tendon shorter than lambda: whole-length slip from the first end.
      {AnchorEnds::Or, 2.0, 20.0, {k / 20.0 + 40.0, 20.0, 0.0, 0.0, false}},
      // NaN friction counts as none.
      {AnchorEnds::Or, std::numeric_limits<double>::quiet_NaN(), 40.0, {k / 40.0, 40.0, 0.0, 0.0, false}},
  };
  for (const Case& c : cases) {
    const AnchorSetback r = double_end_anchor_set(c.ends, ep, delta, c.p, c.l);
    const std::string label = "ends " + std::to_string(static_cast<int>(c.ends)) + " p " +
                              std::to_string(c.p) + " l " + std::to_string(c.l);
    EXPECT_NEAR(r.dsigma_origin, c.expected.dsigma_origin, 1e-9) << label;
    EXPECT_NEAR(r.omega_origin, c.expected.omega_origin, 1e-9) << label;
    EXPECT_NEAR(r.dsigma_extremity, c.expected.dsigma_extremity, 1e-9) << label;
    EXPECT_NEAR(r.omega_extremity, c.expected.omega_extremity, 1e-9) << label;
    EXPECT_EQ(r.overlap, c.expected.overlap) << label;
  }
}

TEST(AnchorSetback, NoDrawInAndNonPositiveLength) {
  // A zero modulus or zero draw-in returns an empty result without any error, even for the length
  // −1.
  EXPECT_EQ(double_end_anchor_set(AnchorEnds::OrEx, 0.0, 0.006, 2.0, 10.0), AnchorSetback{});
  EXPECT_EQ(double_end_anchor_set(AnchorEnds::OrEx, 195000.0, 0.0, 2.0, -1.0), AnchorSetback{});
  // A real draw-in on a length of 0, −3 or NaN throws AnchorSetbackError, whose text prints both
  // delta and l.
  for (double l : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
    try {
      (void)double_end_anchor_set(AnchorEnds::Or, 195000.0, 0.006, 2.0, l);
      ADD_FAILURE() << "no error for l " << l;
    } catch (const AnchorSetbackError& e) {
      const std::string l_text = std::isnan(l) ? "NaN" : l == 0.0 ? "0" : "-3";
      EXPECT_EQ(std::string(e.what()),
                "anchorage_setback_bounded: draw-in delta = 0.006 requested on a tendon of non-positive "
                "length l = " + l_text + " (no geometry to absorb the slip)");
    }
  }
}

TEST(BondLaw, ValidationTextsInOrder) {
  const auto message = [](const BondLaw& law, double l_bt) -> std::string {
    try {
      law.validate(l_bt);
    } catch (const BondError& e) {
      return e.what();
    }
    return "";
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Errors are checked in order. The length comes first, so the bilinear law with l_bt = 0 reports
  // the length rather than its breakpoint; then lg1 must lie in (0, l_bt), then alpha in [0, 1].
  // An infinite length is refused under the same wording.
  EXPECT_EQ(message(BondLaw{BondLaw::Parabol{}}, 1.0), "");
  EXPECT_EQ(message(BondLaw{BondLaw::Lineaire{}}, inf),
            "pretension transmission length l_bt = inf is not strictly positive");
  EXPECT_EQ(message(BondLaw{BondLaw::Bilineaire{1.2, 5.0}}, 0.0),
            "pretension transmission length l_bt = 0 is not strictly positive");
  EXPECT_EQ(message(BondLaw{BondLaw::Bilineaire{1.2, 5.0}}, 1.0),
            "bilinear bond breakpoint lg1 = 1.2 must lie in (0, l_bt = 1)");
  EXPECT_EQ(message(BondLaw{BondLaw::Bilineaire{0.5, -0.1}}, 1.0),
            "bilinear bond ratio alpha = -0.1 must lie in [0, 1]");
  PretensionBond bond;
  bond.law = BondLaw{BondLaw::Bilineaire{0.5, 1.0}};
  bond.l_bt = 1.0;
  // alpha = 1 is the closed end of its range and passes; PretensionBond::validate checks the law
  // against its own l_bt.
  EXPECT_NO_THROW(bond.validate());
}

}  // namespace
