/*
 * Checks how the fire blocks of a deck (ACIER, ARMATURE, FEU, INCENDIE, EXPOSITION and SECTION,
 * with the links CARA makes) turn into deck records and model sections, mostly in lenient mode.
 * convert returns the deck, or the error text when conversion fails, and error_of returns only the
 * text. Each table pairs a deck with the record it must produce. Several cases check that a block
 * left open at the end of the deck is recorded as though FIN closed it. Others check that an
 * incomplete or invalid block leaves a note in deck->notes and no record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "convert.hpp"

namespace {

using brq_fire::curves::ExposureCurve;
using brq_st1::builder::AcierDef;
using brq_st1::builder::ArmatureLayer;
using brq_st1::builder::FeuDef;
using brq_st1::builder::FireSectionDef;
using brq_st1::builder::IncendieDef;
using brq_st1::builder::PolygonShape;
using brq_st1::builder::SlabShape;
using brq_st1::driver::St1Par;
using brq_st1::testing::convert;
using brq_st1::testing::error_of;

// Passed as the second argument of convert and error_of. Without it, FEU and SECTION are unknown
// commands.
constexpr bool kLenient = true;
// Four generated nodes 10 apart along X and three bars chaining them, so CARA rows have bars 1 to
// 3 to name.
const std::string kBars = "GENER 4 NOEUD X 0 10\nGENER 3 BARRE DE 1 1 A 2 1\n";

TEST(Acier, GradesAndTheirKeywords) {
  // This is the area of a 0.025 bar, pi*d*d/4; the exact check pins its rounding so the record
  // comparisons below can be exact. DIAMETRE sets the area only when there is no SECTION, and
  // SECTION wins in either order or on either line. Unset fields default to "N_hot", 200000, 500
  // and an area of 0. LAMINE matches froid in any case, the last LAMINE wins, and LAMINE with no
  // word keeps N_hot.
  const double d25 = 0.025 * 0.025 * std::numbers::pi / 4.0;
  EXPECT_EQ(d25, 4.908738521234052e-4);
  const std::vector<std::pair<std::string, AcierDef>> cases{
      {"ACIER 1\nFIN", {1, std::nullopt, "N_hot", 0, 200000, 500}},
      {"ACIER 2 'B500'\nDIAMETRE 0.025\nE 210000 FYK 450\nFIN", {2, "B500", "N_hot", d25, 210000, 450}},
      {"ACIER 3\nSECTION 0.001 DIAMETRE 0.025\nFIN", {3, std::nullopt, "N_hot", 0.001, 200000, 500}},
      {"ACIER 3\nSECTION 0.001\nDIAMETRE 0.025\nFIN", {3, std::nullopt, "N_hot", 0.001, 200000, 500}},
      {"ACIER 3\nDIAMETRE 0.025 SECTION 0.001\nFIN", {3, std::nullopt, "N_hot", 0.001, 200000, 500}},
      {"ACIER 4\nLAMINE froid\nFIN", {4, std::nullopt, "N_cold", 0, 200000, 500}},
      {"ACIER 4\nLAMINE FROID\nLAMINE CHAUD FYK 400\nFIN", {4, std::nullopt, "N_hot", 0, 200000, 400}},
      {"ACIER 4\nLAMINE\nFIN", {4, std::nullopt, "N_hot", 0, 200000, 500}},
      // Left open at the end of the deck: recorded as at FIN.
      {"ACIER 5\nFYK 435", {5, std::nullopt, "N_hot", 0, 200000, 435}},
  };
  for (const auto& [deck, expected] : cases) {
    const auto c = convert(deck, kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    EXPECT_EQ(c.deck->acier_defs, std::vector<AcierDef>{expected}) << deck;
  }
  EXPECT_EQ(error_of("ACIER 1\nDIAMETRE", kLenient),
            "parse error: line 2: malformed value: expected a numeric value but the command ended early");
}

// A layer is built from one line only: a NOMBRE on the following line does not join it, so the
// count stays at its default of 1. The flag is false for SUP and true for INF, for AUTRE and when
// no side is given. Fractional ACIER and NOMBRE values round (2.5 becomes 3), and a line without
// ACIER adds no layer.
TEST(Armature, LayersOnePerLine) {
  const std::vector<std::pair<std::string, std::vector<ArmatureLayer>>> cases{
      {"ACIER 1 NOMBRE 5 ENROBAGE SUP 0.05", {{1, 5, 0.05, false}}},
      {"ACIER 1 NOMBRE 5 ENROBAGE INF 0.05", {{1, 5, 0.05, true}}},
      {"ACIER 2 ENROBAGE AUTRE 0.04\nNOMBRE 3", {{2, 1, 0.04, true}}},
      {"ACIER 2.5 NOMBRE 2.5", {{3, 3, 0, true}}},
      {"NOMBRE 4 ENROBAGE SUP 0.03", {}},
  };
  for (const auto& [body, layers] : cases) {
    const auto c = convert("ARMATURE 7 'poutre'\n" + body + "\nFIN", kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    ASSERT_EQ(c.deck->armature_defs.size(), 1u);
    EXPECT_EQ(c.deck->armature_defs[0].number, 7);
    EXPECT_EQ(c.deck->armature_defs[0].name, "poutre");
    EXPECT_EQ(c.deck->armature_defs[0].layers, layers) << body;
  }
  // Left open at the end of the deck: recorded as at FIN.
  const auto open = convert("ARMATURE 7\nACIER 2 NOMBRE 3", kLenient);
  ASSERT_TRUE(open.deck) << open.error;
  ASSERT_EQ(open.deck->armature_defs.size(), 1u);
  EXPECT_EQ(open.deck->armature_defs[0].layers, (std::vector<ArmatureLayer>{{2, 3, 0, true}}));
  // Without a side word the cover is the token after the number, and there is none.
  EXPECT_EQ(error_of("ARMATURE 1\nACIER 1 ENROBAGE 0.05", kLenient),
            "parse error: line 2: malformed value: expected a numeric value but the command ended early");
}

TEST(Feu, ActionsAndFireCases) {
  // An absent TEMP stays empty, while an absent DUREE reads as 0, as FEU 3, left open at the end
  // of the deck, shows.
  auto c = convert("FEU 1 'iso'\nTEMP 900 DUREE 120\nFIN\nFEU 2\nDUREE 60\nFIN\nFEU 3", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->feu_defs,
            (std::vector<FeuDef>{{1, "iso", 900, 120}, {2, std::nullopt, std::nullopt, 60}, {3, {}, {}, 0}}));

  // An INCENDIE missing either reference, or both, gives a note and no record, whether or not FIN
  // closes it.
  const std::vector<std::pair<std::string, std::string>> incomplete{
      {"FEU 1", "CHARG"}, {"CHARG 2", "FEU"}, {"", "FEU and CHARG"}};
  for (const auto& [body, missing] : incomplete) {
    for (const std::string end : {"\nFIN", ""}) {
      c = convert("INCENDIE 9\n" + body + end, kLenient);
      ASSERT_TRUE(c.deck) << c.error;
      EXPECT_TRUE(c.deck->incendie_defs.empty());
      EXPECT_EQ(c.deck->notes,
                std::vector<std::string>{"INCENDIE 9 lacks its " + missing + " reference -- fire case not converted"})
          << body << end;
    }
  }
  // CHARG 2.5 rounds to 3, so the record is {9, 1, 3}.
  c = convert("INCENDIE 9\nFEU 1\nCHARG 2.5", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->incendie_defs, (std::vector<IncendieDef>{{9, 1, 3}}));
  // Without the lenient flag, FEU is refused, and the command appears lower-cased in the message.
  EXPECT_EQ(error_of("FEU 1"), "parse error: line 1: unknown command `feu`");
}

// Same variant, coefficient and gas temperatures at a few times.
bool same_curve(const ExposureCurve& a, const ExposureCurve& b) {
  // The comparison covers only the alternative index of kind(), alpha_c and four sampled gas
  // temperatures, not full equality of the two curves.
  if (a.kind().index() != b.kind().index() || a.alpha_c() != b.alpha_c()) return false;
  for (const double t : {0.0, 15.0, 45.0, 90.0})
    if (a.gas_temperature_c(t) != b.gas_temperature_c(t)) return false;
  return true;
}

// The exposition records: (number, curve, protection); no curve is an adiabatic face.
TEST(Exposition, CurvesNotesAndOpenBlocks) {
  // A protection of -1 marks a case that must leave no fire record; any other value is the
  // protection expected on the single record.
  struct Case {
    std::string deck;
    std::optional<ExposureCurve> curve;
    double protection;
    std::string note;
  };
  // LOI_GAZ and LOI_PAROI build the same curve here. Knots may share a line or spread over
  // several, and a trailing unpaired value such as the 120 in the LOI_PAROI case adds no knot.
  const auto table = ExposureCurve::table({{0, 20}, {30, 800}, {60, 900}}, 50);
  // A negative PROTECTION is recorded as 0, and the word FEU after EXPOSITION is optional.
  // ADIABATIQUE leaves the face without a curve even when CN follows it. A table whose times do
  // not strictly increase, or that has no knot, gives a note and no record.
  const std::vector<Case> cases{
      {"EXPOSITION 1 CN", ExposureCurve::standard(), 0, ""},
      {"EXPOSITION FEU 2 HC PROTECTION 0.05", ExposureCurve::hydrocarbon(), 0.05, ""},
      {"EXPOSITION 2 HCM PROTECTION -0.05", ExposureCurve::modified_hydrocarbon(), 0, ""},
      {"EXPOSITION 3 LOI_GAZ\n0 20\n30 800 60 900\nFIN", table, 0, ""},
      {"EXPOSITION 3 LOI_PAROI 0 20\n30 800\n60 900 120", table, 0, ""},
      {"EXPOSITION 3 LOI_GAZ\n0 20\n30 800\n20 900\nFIN", std::nullopt, -1,
       "EXPOSITION 3 LOI_GAZ/LOI_PAROI table ignored -- exposure table time at knot 2 is not strictly increasing"},
      {"EXPOSITION 3 LOI_GAZ FIN", std::nullopt, -1,
       "EXPOSITION 3 LOI_GAZ/LOI_PAROI table ignored -- a user exposure table needs at least one knot"},
      {"EXPOSITION 4 TEMP -300", std::nullopt, -1,
       "EXPOSITION 4 TEMP ignored -- constant temperature -300 must be finite and above absolute zero"},
      {"EXPOSITION 4 TEMP 500", ExposureCurve::constant(500), 0, ""},
      {"EXPOSITION 5 ADIABATIQUE CN", std::nullopt, 0, ""},
      {"EXPOSITION 6\nPROTECTION 0.1\nFIN", std::nullopt, -1,
       "EXPOSITION 6 has no recognized exposure type (CN/HC/HCM/TEMP/ADIABATIQUE/LOI_GAZ/LOI_PAROI) -- not lowered"},
      {"EXPOSITION 6\nCN PROTECTION 0.1", ExposureCurve::standard(), 0.1, ""},
  };
  for (const auto& [deck, curve, protection, note] : cases) {
    const auto c = convert(deck, kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    EXPECT_EQ(c.deck->notes, note.empty() ? std::vector<std::string>{} : std::vector<std::string>{note}) << deck;
    if (protection < 0) {
      EXPECT_TRUE(c.deck->fire_defs.empty()) << deck;
      continue;
    }
    ASSERT_EQ(c.deck->fire_defs.size(), 1u) << deck;
    EXPECT_EQ(c.deck->fire_defs[0].protection, protection) << deck;
    EXPECT_EQ(c.deck->fire_defs[0].curve.has_value(), curve.has_value()) << deck;
    if (curve) {
      EXPECT_TRUE(same_curve(*c.deck->fire_defs[0].curve, *curve)) << deck;
    }
  }
}

// The four constant properties read back from a model section: area and three inertias.
struct SectionProps {
  double sx, ix, iy, iz;
};

// Searches the sections by id. std::get throws when the section is not of the SectionConstant
// kind, and a missing id records a test failure and returns zeros.
SectionProps props_of(const brq_model::Model& m, brq_model::Id id) {
  for (const auto& s : m.sections)
    if (s.id == id) {
      const auto& p = std::get<brq_model::SectionConstant>(s.kind).props;
      return {p.sx, p.ix, p.iy, p.iz};
    }
  ADD_FAILURE() << "no section " << id;
  return {};
}

// For a slab, width 1.5 and thickness 0.2 give sx = 0.3, iy = 1.5^3*0.2/12 = 0.05625, iz =
// 1.5*0.2^3/12 = 0.001 and ix = iy + iz; without LARGEUR the width is 1. A 2 by 1 perimeter gives
// the same values whichever way it winds. A polygon with no area gives zeros, except for a 1e-6
// floor on ix under plane and on iz under grill. When DALLE follows a perimeter, the properties
// are those of the 0.5 by 2 slab alone (sx 1), not those of the rectangle.
TEST(FireSection, GeometryAndTheModelSection) {
  const St1Par plane{"plane", 128}, grill{"grill", 128}, spatiale{"spatiale", 128};
  struct Case {
    std::string body;
    St1Par par;
    SectionProps expected;
  };
  const std::string ccw = "PERIMETRE\nY 0 Z 0\nY 2 Z 0\nY 2 Z 1\nY 0 Z 1";
  const std::string cw = "Y 0 Z 0 Y 0 Z 1\nY 2 Z 1 Y 2 Z 0";
  const std::vector<Case> cases{
      {"EPAISSEUR 0.2 LARGEUR 1.5", spatiale, {0.3, 0.05725, 0.05625, 0.001}},
      {"EPAISSEUR 0.2", spatiale, {0.2, 0.2 / 12 + 0.2 * 0.04 / 12, 0.2 / 12, 0.04 * 0.2 / 12}},
      {ccw, spatiale, {2, 1.0 / 6 + 2.0 / 3, 1.0 / 6, 2.0 / 3}},
      {cw, spatiale, {2, 1.0 / 6 + 2.0 / 3, 1.0 / 6, 2.0 / 3}},
      {"Y 0 Z 0 Y 1 Z 1", plane, {0, 1e-6, 0, 0}},
      {"Y 0 Z 0 Y 1 Z 1", grill, {0, 0, 0, 1e-6}},
      {"Y 0 Z 0 Y 1 Z 1", spatiale, {0, 0, 0, 0}},
      {"Y 0 Z 0 Y 1 Z 1 Y 2 Z 2", spatiale, {0, 0, 0, 0}},
      {ccw + "\nDALLE EPAISSEUR 0.5 LARGEUR 2", spatiale, {1, 0.25 / 12 + 4.0 / 12, 4.0 / 12, 0.25 / 12}},
  };
  for (const auto& [body, par, e] : cases) {
    const auto c = convert("SECTION 1 'S1'\n" + body + "\nFIN", kLenient, par);
    ASSERT_TRUE(c.deck) << c.error;
    const auto p = props_of(c.model(), 1);
    EXPECT_NEAR(p.sx, e.sx, 1e-15) << body;
    EXPECT_NEAR(p.ix, e.ix, 1e-15) << body;
    EXPECT_NEAR(p.iy, e.iy, 1e-15) << body;
    EXPECT_NEAR(p.iz, e.iz, 1e-15) << body;
    // The model section takes the quoted name from the SECTION line.
    EXPECT_EQ(c.model().sections.back().name, "S1");
  }
}

// CARA ... SECTION n ties its bars to fire section n only once that section is defined; ids as
// CARA reads them (bars truncated, the section rounded), bars in list order.
TEST(FireSection, CaraSectionFormTiesBarsToDefinedFireSections) {
  auto c = convert("CARA 3 SECTION 2\nSECTION 2\nEPAISSEUR 0.2 SUP 2 MAILLE 0.02 MATERIAU 3\nFIN\n"
                   "CARA 20,10 SECTION 2 ARMA 3\nCARA 4 SECTION 5\nCARA 7.9 SECTION 1.6\nCARA 8 SX 1\n",
                   kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  using Pair = std::pair<std::int64_t, std::int64_t>;
  // CARA 3 comes before SECTION 2 exists and CARA 4 names section 5, which is never defined, so
  // neither adds a pair. 20,10 adds two pairs in list order, and 7.9 SECTION 1.6 ties bar 7 to
  // section 2. CARA 8 SX 1 does not use the SECTION form.
  EXPECT_EQ(c.deck->fire_section_bars, (std::vector<Pair>{{20, 2}, {10, 2}, {7, 2}}));
}

TEST(FireSection, RecordsLinksAndReplacements) {
  auto c = convert("SECTION 1\nEPAISSEUR 0.2 SUP 2 MAILLE 0.02 MATERIAU 3\nFIN\n"
                   "SECTION 2\nY 0 Z 0 EXPOSITION 3 Y 1 Z 0\nY 1 Z 1\nFIN",
                   kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  // MAILLE and MATERIAU land on the record, and the polygon section, which has neither, takes 0.01
  // and 0. SUP 2 fills the slab's third field, and the width defaults to 1. EXPOSITION 3 after the
  // first point marks the first edge; the other two edges keep 0.
  EXPECT_EQ(c.deck->fire_sections,
            (std::vector<FireSectionDef>{{1, std::nullopt, std::nullopt, 0.02, 3, SlabShape{0.2, 1, 2, 0}},
                                         {2, std::nullopt, std::nullopt, 0.01, 0,
                                          PolygonShape{{{0, 0}, {1, 0}, {1, 1}}, {3, 0, 0}}}}));
  // A point row must pair every Y with a Z.
  EXPECT_EQ(error_of("SECTION 1\nY 0 0", kLenient),
            "parse error: line 2: malformed section: PERIMETRE point row needs 'z <expr>' after 'y <expr>'");
  // Without the lenient flag, SECTION is refused.
  EXPECT_EQ(error_of("SECTION 1\nFIN"), "parse error: line 1: unknown command `section`");

  // CARA links a fire section to an arrangement; a SECTION left open still takes its link.
  for (const std::string end : {"\nFIN", ""}) {
    // Armature 5, from a CARA row that comes before the block, still lands on the fire record. Bar
    // 1 points at model section 4, whose sx is the slab thickness 0.3 times the default width 1.
    c = convert(kBars + "CARA 1 SECTION 4 ARMA 5\nSECTION 4\nEPAISSEUR 0.3" + end, kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    ASSERT_EQ(c.deck->fire_sections.size(), 1u) << end;
    EXPECT_EQ(c.deck->fire_sections[0].armature, 5) << end;
    EXPECT_EQ(c.model().bars[0].section, 4);
    EXPECT_NEAR(props_of(c.model(), 4).sx, 0.3, 1e-15);
  }

  // A second block of the same number replaces the model section and the record, with a note.
  c = convert("SECTION 2\nEPAISSEUR 0.2\nFIN\nSECTION 2\nEPAISSEUR 0.4\nFIN", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().sections.size(), 1u);
  EXPECT_EQ(props_of(c.model(), 2).sx, 0.4);
  ASSERT_EQ(c.deck->fire_sections.size(), 1u);
  EXPECT_EQ(std::get<SlabShape>(c.deck->fire_sections[0].shape).thickness, 0.4);
  EXPECT_EQ(c.deck->notes,
            std::vector<std::string>{"line 4: SECTION 2 is defined a second time -- this block replaces the earlier one"});

  // Replacing what CARA numbered moves its bars onto the fire section: said in a note, and later
  // CARA rows still share sections by their values, not by stale positions.
  c = convert(kBars + "CARA 2 A 3 SX 2\nCARA 1 SX 1\nSECTION 1\nEPAISSEUR 0.5\nFIN\nCARA 1 SX 2\n", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->notes, std::vector<std::string>{"SECTION 1 replaces the section CARA made with that number; 2 "
                                                    "bar(s) now take the fire section (first: bar 2)"});
  std::vector<brq_model::Id> sections;
  for (const auto& bar : c.model().bars) sections.push_back(bar.section);
  EXPECT_EQ(sections, (std::vector<brq_model::Id>{3, 1, 1}));
  EXPECT_EQ(props_of(c.model(), 3).sx, 2);
}

}  // namespace
