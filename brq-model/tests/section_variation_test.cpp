/*
 * Checks how a bar's section properties are taken at a relative position xi from its stations. It
 * covers three cases: a constant section, a linear one whose height inertia follows a cube rule,
 * and a reciprocal parabola through three stations. It also checks that parabola's lowest value,
 * the cte/lin/para variation of seven-value stations, and how study-section abscissae become
 * points on the bar. Each test builds stations with station() and compares props_at, at or resolve
 * against values worked out by hand.
 */
#include "brq_model/section_variation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_model/model_error.hpp"
#include "lib/reciprocal_parabola.hpp"

namespace brq_model {
namespace {

// Sets only the area and the three inertias. Every other field keeps its Props default, which
// later tests treat as an absent optional.
Props station(double sx, double ix, double iy, double iz) {
  return Props{.sx = sx, .ix = ix, .iy = iy, .iz = iz};
}

TEST(PropsAt, ConstantCopiesEveryFieldWhateverXi) {
  Props p = station(2, 3, 4, 5);
  p.sy = 1.5;
  p.ipol = 7;
  p.vy = -0.3;
  p.extz = 0.01;
  // Xi values outside [0, 1] are included because a constant section ignores xi entirely, optional
  // fields included.
  for (double xi : {-1.0, 0.0, 0.3, 2.0}) EXPECT_EQ(props_at(SectionConstant{p}, xi), p);
}

TEST(PropsAt, VarLinCubeRuleFollowsTheHeightAxis) {
  struct Case {
    char axis;
    bool height_is_iy;
  };
  // The axis letter is case-insensitive. z puts the cube rule on iy, while y and any other letter,
  // x included, put it on iz.
  for (const Case c : {Case{'y', false}, Case{'Y', false}, Case{'z', true}, Case{'Z', true}, Case{'x', false}}) {
    SCOPED_TRACE(c.axis);
    const SectionVarLin s{station(1, 2, 1, 1), station(3, 4, 8, 8), c.axis};
    const Props p = props_at(s, 0.5);
    // Area and torsion are linear: 1 + 0.5·(3 − 1) = 2 and 2 + 0.5·(4 − 2) = 3.
    EXPECT_DOUBLE_EQ(p.sx, 2.0);
    EXPECT_DOUBLE_EQ(p.ix, 3.0);
    // cube(1, 8) at the middle is 1.5^3; the other inertia is linear.
    EXPECT_DOUBLE_EQ(c.height_is_iy ? p.iy : p.iz, 27.0 / 8.0);
    // The other inertia goes linearly from 1 to 8, so the middle gives 1 + 0.5·7 = 4.5.
    EXPECT_DOUBLE_EQ(c.height_is_iy ? p.iz : p.iy, 4.5);
  }
}

TEST(PropsAt, VarLinIsNotClampedAndUsesTheRealCubeRoot) {
  const SectionVarLin s{station(1, 1, 1, 1), station(2, 1, 1, 8), 'y'};
  // At xi = 2 the area extrapolates to 1 + 2·(2 − 1) = 3 instead of stopping at the end station's
  // 2.
  EXPECT_DOUBLE_EQ(props_at(s, 2.0).sx, 3.0);
  EXPECT_DOUBLE_EQ(props_at(s, 2.0).iz, 27.0);  // (1 + 2·(2 − 1))³
  // cbrt(-8) = -2: the rule extends through a negative inertia without producing NaN.
  const SectionVarLin neg{station(1, 1, 1, -8), station(1, 1, 1, 8), 'y'};
  // Cube roots −2 and 2 give −2 + 0.25·4 = −1 at xi = 0.25, and the cube of that is −1.
  EXPECT_DOUBLE_EQ(props_at(neg, 0.25).iz, -1.0);
}

TEST(PropsAt, VarLinKeepsShearAreasOnlyWhenBothStationsHaveThem) {
  Props o = station(1, 1, 1, 1), e = station(1, 1, 1, 1);
  o.sy = 2;
  o.sz = 1;
  e.sz = 3;
  o.ipol = 5;
  e.ipol = 5;
  o.vy = e.vy = 0.5;
  o.exty = e.exty = 0.1;
  // Of the optional fields only sz comes through, averaged from 1 and 3 to 2. sy is set at one
  // station only, and ipol, vy and exty are dropped even though both stations give equal values.
  const Props p = props_at(SectionVarLin{o, e, 'y'}, 0.5);
  EXPECT_FALSE(p.sy);
  ASSERT_TRUE(p.sz);
  EXPECT_DOUBLE_EQ(*p.sz, 2.0);
  EXPECT_FALSE(p.ipol);
  EXPECT_FALSE(p.vy);
  EXPECT_FALSE(p.exty);
}

TEST(PropsAt, VarParaIsTheReciprocalParabola) {
  // The reciprocals of the areas, 1, 0.5 and 1, lie on P = 1 − 2ξ + 2ξ², so at 0.25 P = 0.625 and
  // the area is 1/0.625 = 1.6.
  const SectionVarPara s{station(1, 1, 4, 1), station(2, 1, 2, 1), station(1, 1, 1, 1)};
  EXPECT_DOUBLE_EQ(props_at(s, 0.25).sx, 1.6);  // P = 0.625
  // An exact comparison: at a station the middle value must come back unrounded.
  EXPECT_EQ(props_at(s, 0.5).sx, 2.0);
  for (double xi : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(xi);
    // The three iy station values 4, 2 and 1 must be returned at xi 0, 0.5 and 1.
    const double expected_iy = xi == 0.0 ? 4.0 : (xi == 0.5 ? 2.0 : 1.0);
    EXPECT_DOUBLE_EQ(props_at(s, xi).iy, expected_iy);
    EXPECT_DOUBLE_EQ(props_at(s, xi).ix, 1.0);
  }
}

TEST(PropsAt, VarParaKeepsShearAreasOnlyWhenAllThreeStationsHaveThem) {
  Props o = station(1, 1, 1, 1), m = station(1, 1, 1, 1), e = station(1, 1, 1, 1);
  o.sy = m.sy = 2;
  o.sz = m.sz = e.sz = 4;
  o.ipol = m.ipol = e.ipol = 1;
  // sy, missing at the end station, is dropped; sz, equal to 4 at all three, stays 4; ipol is
  // dropped even though all three stations carry it.
  const Props p = props_at(SectionVarPara{o, m, e}, 0.3);
  EXPECT_FALSE(p.sy);
  ASSERT_TRUE(p.sz);
  EXPECT_DOUBLE_EQ(*p.sz, 4.0);
  EXPECT_FALSE(p.ipol);
}

// A property left out at every station (one the option does not use) stays 0, never 1/(1/0).
TEST(PropsAt, VarParaPropertyLeftOutEverywhereIsZero) {
  const SectionVarPara s{station(1, 0, 0, 2), station(2, 0, 0, 2), station(1, 0, 0, 2)};
  for (double xi : {0.0, 0.02, 0.5, 0.9, 1.0}) {
    SCOPED_TRACE(xi);
    const Props p = props_at(s, xi);
    EXPECT_EQ(p.ix, 0.0);
    EXPECT_EQ(p.iy, 0.0);
    EXPECT_DOUBLE_EQ(p.iz, 2.0);
  }
}

// The lowest value of the reciprocal parabola on [0, 1], found analytically, against a fine scan:
// convex with its vertex inside (below and above 0), convex with the vertex beyond an end,
// concave, straight, and the same parabolas mirrored.
TEST(ReciprocalParabola, LowestValueOverTheBar) {
  struct Case {
    const char* what;
    double v_or, v_mi, v_ex;
    double lowest_xi;  // where the lowest value lies
  };
  // at() works on reciprocals: its value at 0.5 is 1/v_mi. In the positive case the reciprocals
  // 1000, 250 and 500 lie on 1000 − 2500ξ + 2000ξ², with its vertex at 2500/4000 = 0.625. The end
  // case gives 1000, 500 and 250 with the vertex at 1.25, beyond the bar, so the lowest is at 1.
  // In the straight case 1, 1.5 and 2 rise linearly, so the lowest is at 0.
  const Case cases[] = {
      {"convex vertex inside, negative", 1.2e-4, 2e-3, 4.1e-3, 0.76690},
      {"convex vertex inside, positive", 1e-3, 4e-3, 2e-3, 0.625},
      {"convex vertex beyond the end", 1e-3, 2e-3, 4e-3, 1.0},
      {"concave", 4.0, 1.0, 2.0, 0.0},
      {"straight", 1.0, 2.0 / 3.0, 0.5, 0.0},
      {"mirrored convex inside", 4.1e-3, 2e-3, 1.2e-4, 1.0 - 0.76690},
      {"mirrored concave", 2.0, 1.0, 4.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parabola = detail::ReciprocalParabola::through(c.v_or, c.v_mi, c.v_ex);
    const auto low = parabola.lowest();
    EXPECT_NEAR(low.xi, c.lowest_xi, 1e-5);
    double scanned = parabola.at(0.0);
    // 100001 evenly spaced samples give the reference minimum.
    for (int k = 1; k <= 100000; ++k) scanned = std::min(scanned, parabola.at(k / 100000.0));
    // Tolerances are relative to the largest magnitude among the end values and the analytic
    // minimum, so tiny and large cases are held to the same relative accuracy.
    const double scale = std::max({std::abs(parabola.at(0.0)), std::abs(parabola.at(1.0)), std::abs(low.value)});
    // The scan can only miss the true minimum, never undercut it, so the analytic value may exceed
    // the scanned one by rounding at most.
    EXPECT_LE(low.value, scanned + 1e-12 * scale);
    EXPECT_NEAR(low.value, scanned, 1e-8 * scale);
    // The interpolated property at the stations is the station value.
    EXPECT_NEAR(1.0 / parabola.at(0.5), c.v_mi, 1e-12 * c.v_mi);
  }
}

TEST(ContrgVariationAt, CteLinPara) {
  // Stations hold seven values; only indices 0 and 6 are checked between the ends.
  const ContrgStation a{1, 2, 3, 4, 5, 6, 7}, m{0, 0, 0, 0, 0, 0, 10}, b{3, 2, 1, 0, -1, -2, -3};
  const ContrgVariation cte{ContrgVariation::Cte{a}};
  const ContrgVariation lin{ContrgVariation::Lin{a, b}};
  const ContrgVariation para{ContrgVariation::Para{a, m, b}};
  // The tag follows the alternative order Cte, Lin, Para as 0, 1, 2.
  EXPECT_EQ(cte.tag(), 0u);
  EXPECT_EQ(lin.tag(), 1u);
  EXPECT_EQ(para.tag(), 2u);
  EXPECT_STREQ(cte.kind_name(), "cte");
  EXPECT_STREQ(lin.kind_name(), "lin");
  EXPECT_STREQ(para.kind_name(), "para");
  for (double xx : {-5.0, 0.5, 9.0}) EXPECT_EQ(cte.at(xx), a);
  // Lin and Para clamp xx to [0, 1]: −0.5 and −1 give the first station, while 2 and 3 give the
  // last.
  EXPECT_EQ(lin.at(-0.5), a);
  EXPECT_EQ(lin.at(2.0), b);
  // 1 + 0.25·(3 − 1) = 1.5 and 7 + 0.25·(−3 − 7) = 4.5.
  EXPECT_DOUBLE_EQ(lin.at(0.25)[0], 1.5);
  EXPECT_DOUBLE_EQ(lin.at(0.25)[6], 4.5);
  EXPECT_EQ(para.at(-1.0), a);
  EXPECT_EQ(para.at(3.0), b);
  // At 0.5 the middle station comes back unchanged: 10 at index 6 and 0 at index 0.
  EXPECT_DOUBLE_EQ(para.at(0.5)[6], 10.0);
  EXPECT_DOUBLE_EQ(para.at(0.5)[0], 0.0);
  // Quadratic through 7, 10, -3 at 0.25: 7 + 0.25·(40 + 3 − 21) + 0.0625·(14 − 6 − 40) = 10.5.
  EXPECT_DOUBLE_EQ(para.at(0.25)[6], 10.5);
}

using Points = std::vector<AbscissaPoint>;

TEST(SectionAbscissaResolve, Table) {
  struct Case {
    const char* what;
    SectionAbscissa abscissa;
    double length;
    Points expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Rel values are sorted, clamped to [0, 1] and placed at x = xi·length. Abs values are clamped
  // to [0, length] with xi = x/length, and a zero or negative length puts every point at (0, 0). n
  // divisions give n + 1 evenly spaced points, 0 or 1 division both give just the two ends, and
  // duplicates are kept.
  const Case cases[] = {
      {"rel sorted and clamped", {SectionAbscissa::Rel{{0.7, 0.2, 1.3}}}, 10, {{2, 0.2}, {7, 0.7}, {10, 1}}},
      {"rel duplicates kept", {SectionAbscissa::Rel{{0.5, 0.5}}}, 4, {{2, 0.5}, {2, 0.5}}},
      {"rel infinities clamp", {SectionAbscissa::Rel{{inf, -inf}}}, 2, {{0, 0}, {2, 1}}},
      {"rel empty", {SectionAbscissa::Rel{{}}}, 10, {}},
      {"abs", {SectionAbscissa::Abs{{5, 20}}}, 10, {{5, 0.5}, {10, 1}}},
      {"abs negative clamps to origin", {SectionAbscissa::Abs{{-3, 2.5}}}, 10, {{0, 0}, {2.5, 0.25}}},
      {"abs zero length", {SectionAbscissa::Abs{{5, 20}}}, 0, {{0, 0}, {0, 0}}},
      {"abs negative length", {SectionAbscissa::Abs{{5}}}, -1, {{0, 0}}},
      {"abs empty", {SectionAbscissa::Abs{{}}}, 10, {}},
      {"divisions 4", {SectionAbscissa::Divisions{4}}, 8, {{0, 0}, {2, 0.25}, {4, 0.5}, {6, 0.75}, {8, 1}}},
      {"divisions 0", {SectionAbscissa::Divisions{0}}, 3, {{0, 0}, {3, 1}}},
      {"divisions 1", {SectionAbscissa::Divisions{1}}, 3, {{0, 0}, {3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.abscissa.resolve(c.length), c.expected);
  }
}

TEST(SectionAbscissaResolve, KindNames) {
  EXPECT_STREQ(SectionAbscissa{SectionAbscissa::Rel{}}.kind_name(), "rel");
  EXPECT_STREQ(SectionAbscissa{SectionAbscissa::Abs{}}.kind_name(), "abs");
  EXPECT_STREQ(SectionAbscissa{SectionAbscissa::Divisions{}}.kind_name(), "divisions");
}

TEST(SectionAbscissaResolve, DivisionsEndExactlyAtOne) {
  const Points pts = SectionAbscissa{SectionAbscissa::Divisions{3}}.resolve(1.0);
  ASSERT_EQ(pts.size(), 4u);
  // The last xi and the second xi are both compared exactly, against 1.0 and 1.0/3.0, so no
  // rounding may accumulate.
  EXPECT_EQ(pts.back().xi, 1.0);
  EXPECT_EQ(pts[1].xi, 1.0 / 3.0);
  // The largest allowed count is accepted and yields one point more than the count.
  EXPECT_EQ(SectionAbscissa{SectionAbscissa::Divisions{SectionAbscissa::kMaxDivisions}}.resolve(1.0).size(),
            SectionAbscissa::kMaxDivisions + 1);
}

// A NaN would poison the sort and a huge count would exhaust memory: both are refused.
TEST(SectionAbscissaResolve, RefusesWhatCannotBePlaced) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    SectionAbscissa abscissa;
    const char* message;
  };
  // The NaN's index is reported counting from 0, and the limit 100000 and the full 64-bit count
  // are both printed in the message.
  const Case cases[] = {
      {{SectionAbscissa::Rel{{0.1, nan, 0.3}}},
       "study section abscissa 1 (counted from 0) is NaN: a section needs a position on the bar"},
      {{SectionAbscissa::Abs{{nan}}},
       "study section abscissa 0 (counted from 0) is NaN: a section needs a position on the bar"},
      {{SectionAbscissa::Divisions{SectionAbscissa::kMaxDivisions + 1}},
       "study section divisions must be at most 100000 (got 100001)"},
      {{SectionAbscissa::Divisions{std::numeric_limits<std::uint64_t>::max()}},
       "study section divisions must be at most 100000 (got 18446744073709551615)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      c.abscissa.resolve(10.0);
      ADD_FAILURE() << "no error";
    } catch (const ModelError& e) {
      EXPECT_STREQ(e.what(), c.message);
      // Every refusal carries the StudyAbscissa kind.
      EXPECT_EQ(e.kind(), ModelError::Kind::StudyAbscissa);
    }
  }
}

}  // namespace
}  // namespace brq_model
