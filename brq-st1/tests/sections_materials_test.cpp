#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "convert.hpp"

namespace {

using brq_model::Props;
using brq_model::Section;
using brq_st1::driver::St1Par;
using brq_st1::testing::convert;
using brq_st1::testing::error_of;

const St1Par kPlane{"plane", 128};
const St1Par kGrill{"grill", 128};
const St1Par kSpatiale{"spatiale", 128};
// Eight bars of length 10 on nine nodes.
const std::string kBars = "GENER 9 NOEUD X 0 10\nGENER 8 BARRE DE 1 1 A 2 1\n";

Props props(double sx, double ix, double iy, double iz) {
  Props p;
  p.sx = sx, p.ix = ix, p.iy = iy, p.iz = iz;
  return p;
}

const Props& constant(const Section& s) { return std::get<brq_model::SectionConstant>(s.kind).props; }

std::vector<brq_model::Id> bar_sections(const brq_model::Model& m) {
  std::vector<brq_model::Id> out;
  for (const auto& b : m.bars) out.push_back(b.section);
  return out;
}

TEST(Cara, RowsShareEqualSectionsAndCompleteForTheOption) {
  auto c = convert(kBars + "CARA\n1 A 3 SX 0.5 IY 0.01 IZ 0.02\n7 SX 0.5 IY 0.01 IZ 0.02\n8 SX 0.5 IY 0.01 IZ 0.02 SY 1");
  ASSERT_TRUE(c.deck) << c.error;
  ASSERT_EQ(c.model().sections.size(), 2u);
  EXPECT_EQ(c.model().sections[0].id, 1);
  EXPECT_EQ(constant(c.model().sections[0]), props(0.5, 0, 0.01, 0.02));
  EXPECT_EQ(c.model().sections[1].id, 2);
  EXPECT_EQ(bar_sections(c.model()), (std::vector<brq_model::Id>{1, 1, 1, 1, 1, 1, 1, 2}));  // GENER default is 1

  // Option completion, then sharing on the completed values; -0.0 equals 0.0.
  const std::vector<std::tuple<std::string, St1Par, Props>> cases{
      {"CARA 1 SX 0.5 IZ 0.02", kPlane, props(0.5, 1e-6, 0.02, 0.02)},
      {"CARA 1", kPlane, props(0, 1e-6, 0, 0)},
      {"CARA 1 SX 0.5 IY 0.01", kGrill, props(0.5, 0, 0.01, 0.01)},
      {"CARA 1 SX 0.5", kGrill, props(0.5, 0, 0, 1e-6)},
      {"CARA 1 SX 0.5 IY 0.01", kSpatiale, props(0.5, 0, 0.01, 0)},
  };
  for (const auto& [deck, par, expected] : cases) {
    c = convert(kBars + deck, false, par);
    ASSERT_TRUE(c.deck) << c.error;
    EXPECT_EQ(constant(c.model().sections.back()), expected) << deck;
  }
  c = convert(kBars + "CARA 1 SX 0 IZ 2\nCARA 2 SX -0 IZ 2\nCARA 3 SX 0 IZ 2 SY 0\nCARA 4 SX 0 IZ 2 SY -0");
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().sections.size(), 2u);
  EXPECT_EQ(bar_sections(c.model()), (std::vector<brq_model::Id>{1, 1, 2, 2, 1, 1, 1, 1}));
}

TEST(Cara, ContinuationLinesAndRowModes) {
  auto c = convert(kBars + "CARA 1 A 5 SX 0.5\nIY 0.1 IZ 0.2\nL = 6, 7\nCARA\nL SX 2\nTOUT IX 3\nFIN\nCARA 8 SX 9");
  ASSERT_TRUE(c.deck) << c.error;
  const auto& s = c.model().sections;
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(constant(s[0]), props(0.5, 0, 0.1, 0.2));
  EXPECT_EQ(constant(s[1]), props(2, 0, 0, 0));
  EXPECT_EQ(constant(s[2]), props(0, 3, 0, 0));
  EXPECT_EQ(bar_sections(c.model()), (std::vector<brq_model::Id>{3, 3, 3, 3, 3, 3, 3, 4}));
  // The group pending at the end of the deck is flushed.
  c = convert(kBars + "CARA 2 SX 0.5\nIZ 4");
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(constant(c.model().sections.at(0)), props(0.5, 0, 0, 4));
  // A failing continuation line leaves the group as it was.
  brq_st1::testing::Interpreter in(kBars + "CARA 2 SX 0.5\nIY 1 IZ\n");
  EXPECT_EQ(in.run(), "malformed value: expected a numeric value but the command ended early");
  ASSERT_TRUE(in.b.pending_cara);
  EXPECT_EQ(in.b.pending_cara->props, props(0.5, 0, 0, 0));
}

TEST(Cara, SectionFormAndVaryingSections) {
  auto c = convert(kBars + "CARA 4 SECTION 2 ARMA 3\nCARA 5 SECTION 2.5 XX ARMA 3.5\n"
                           "CARA VAR LIN Z 1 A 3\nOR SX 1 IY 2 IZ 3\nEX SX 0.5 IY 1 IZ 1.5\n"
                           "CARA VAR PARA 6\nOR SX 1\nMI SX 2\nEX SX 3\nCARA VAR PARA 7\nOR SX 1\nMI SX 2\nEX SX 3");
  ASSERT_TRUE(c.deck) << c.error;
  const auto& s = c.model().sections;
  ASSERT_EQ(s.size(), 3u);
  const auto& lin = std::get<brq_model::SectionVarLin>(s[0].kind);
  EXPECT_EQ(lin.axis, 'z');
  EXPECT_EQ(lin.or_, props(1, 0, 2, 3));
  EXPECT_EQ(lin.ex, props(0.5, 0, 1, 1.5));
  EXPECT_EQ(std::get<brq_model::SectionVarPara>(s[1].kind).mi, props(2, 0, 0, 0));
  EXPECT_EQ(s[2].kind, s[1].kind);  // every block makes its own section
  EXPECT_EQ(bar_sections(c.model()), (std::vector<brq_model::Id>{1, 1, 1, 2, 3, 2, 3, 1}));
  // The SECTION form rounds its numbers and links the armature whatever follows SECTION.
  brq_st1::testing::Interpreter in(kBars + "CARA 4 SECTION 2 ARMA 3\nCARA 5 SECTION 2.5 XX ARMA 3.5\nCARA 6 SECTION 1");
  ASSERT_EQ(in.run(), "ok");
  using Link = std::pair<brq_model::Id, brq_model::Id>;
  EXPECT_EQ(in.b.section_armature_links, (std::vector<Link>{{2, 3}, {3, 4}}));
  EXPECT_FALSE(in.b.pending_cara);
}

TEST(Cara, Errors) {
  const std::string var = "CARA VAR LIN Z 1\nOR SX 1\n";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"CARA\nIY 0.1", "malformed cara: CARA continuation properties with no preceding bar-list row (a wrapped section "
                       "row must follow its `liste SX ..` header)"},
      {"CARA 1 SX 1 2", "malformed cara/cons: keyword, got Number(2.0, true)"},
      {"CARA 1 SX 1 QQ 2", "malformed cara/cons: unknown keyword 'qq'"},
      {"CARA 1 SX", "malformed value: expected a numeric value but the command ended early"},
      {"CARA VAR", "malformed cara var: expected LIN or PARA after CARA VAR, got None"},
      {"CARA VAR 3", "malformed cara var: expected LIN or PARA after CARA VAR, got Some(Number(3.0, true))"},
      {"CARA VAR LIN 1", "malformed cara var: CARA VAR LIN needs an axis Y or Z"},
      {"CARA VAR LIN X 1", "malformed cara var: CARA VAR LIN axis must be Y or Z, got 'x'"},
      {"CARA VAR LIN Y", "malformed cara var: CARA VAR needs a bar list"},
      {"CARA VAR PARA 1 OR", "malformed cara var: CARA VAR header carries unexpected tokens after the bar list (OR/MI/EX "
                             "props go on the following lines)"},
      {var + "MI SX 1", "malformed cara var: MI station is only valid for CARA VAR PARA (not VAR LIN)"},
      {"CARA VAR PARA 1\nOR SX 1\nOR SX 2", "malformed cara var: station OR declared twice in one CARA VAR block"},
      {var + "NOEUD 20 0 0 0", "malformed cara var: CARA VAR LIN is missing its EX station"},
      {var, "malformed cara var: CARA VAR LIN is missing its EX station"},
      {"CARA VAR LIN Y 1\nEX SX 1\nTITRE 'x'", "malformed cara var: CARA VAR LIN is missing its OR station"},
      {"CARA VAR PARA 1\nOR SX 1\nEX SX 1", "malformed cara var: CARA VAR PARA is missing its MI station"},
      {"CARA VAR PARA 1\nMI SX 1\nEX SX 1", "malformed cara var: CARA VAR PARA is missing its OR station"},
      {"CARA VAR PARA 1\nOR SX 1\nMI SX 1", "malformed cara var: CARA VAR PARA is missing its EX station"},
      {"CARA VAR PARA 1\nOR SX 1 QQ 1", "malformed cara/cons: unknown keyword 'qq'"},
  };
  for (const auto& [deck, expected] : cases) {
    const auto error = error_of(kBars + deck);
    EXPECT_NE(error.find(expected), std::string::npos) << deck << "\n" << error;
  }
}

TEST(Cons, SharedMaterialsReferencesAndErrors) {
  auto c = convert(kBars + "CONS 1 A 5 E 30000\nCONS 6 E 30000\nCONS 7 E 30000 RO 2.5\nCONS\n8 E 30000 RO 2.5 TEMP 1E-5"
                           "\nCONS 3 MAT 2.6\nCONS 4 E 3E4 NU 0.2 G_DYN 9.81 RO 2.5");
  ASSERT_TRUE(c.deck) << c.error;
  const auto& m = c.model().materials;
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0], (brq_model::Material{1, std::nullopt, 30000, 0.2, std::nullopt, 9.81, std::nullopt}));
  EXPECT_EQ(m[1], (brq_model::Material{2, std::nullopt, 30000, 0.2, 2.5, 9.81, std::nullopt}));
  EXPECT_EQ(m[2], (brq_model::Material{3, std::nullopt, 30000, 0.2, 2.5, 9.81, 1e-5}));
  std::vector<brq_model::Id> mats;
  for (const auto& b : c.model().bars) mats.push_back(b.material);
  EXPECT_EQ(mats, (std::vector<brq_model::Id>{1, 1, 3, 2, 1, 1, 2, 3}));  // MAT 2.6 rounds to 3, nothing checks it

  c = convert(kBars + "CONS 1");
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().materials.at(0), (brq_model::Material{1, std::nullopt, 0, 0.2, std::nullopt, 9.81, std::nullopt}));

  // AMORTISSEMENT: read and dropped; a note in the lenient mode only.
  const std::string note = "CONS ... AMORTISSEMENT (per-material damping-set reference) recognized but not yet applied";
  for (const bool lenient : {false, true}) {
    c = convert(kBars + "CONS 1 E 30000 AMORTISSEMENT 2\nCONS 2 E 30000 AMORTISSEMENT 3", lenient);
    ASSERT_TRUE(c.deck) << c.error;
    EXPECT_EQ(c.model().materials.size(), 1u);
    ASSERT_EQ(c.deck->notes.size(), lenient ? 1u : 0u);
    if (lenient) {
      EXPECT_EQ(c.deck->notes[0].rfind(note, 0), 0u);
    }
  }
  const std::vector<std::pair<std::string, std::string>> errors{
      {"CONS 1 E 30000 XX 1", "malformed cara/cons: unknown keyword 'xx'"},
      {"CONS 1 E 30000 5", "malformed cara/cons: keyword, got Number(5.0, true)"},
      {"CONS 1 E", "malformed value: expected a numeric value but the command ended early"},
  };
  for (const auto& [deck, expected] : errors) EXPECT_EQ(error_of(kBars + deck), "parse error: line 3: " + expected);
}

}  // namespace
