/*
 * Tests how CHARG headers and load rows, DEFOR imposed deformations and COMB combined cases become
 * the load cases of the model. Decks go through the convert helper, which yields either a deck or
 * an error message, in strict or lenient mode, under a given St1Par and Limits. loads_of puts a
 * fixed five-node, four-bar structure in front of each deck and returns the loads of the last
 * case. Error tests match a fragment of the message, and two tests run the Interpreter directly to
 * inspect the partial model left after a failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert.hpp"

namespace {

using brq_model::Load;
using brq_model::LoadFrame;
using brq_st1::driver::St1Par;
using brq_st1::testing::convert;
using brq_st1::testing::error_of;
namespace load = brq_model::load;

// A plane St1Par, where loads_of defaults to "spatiale". The last row of RowsMakeLoads shows
// self-weight then acting along -Y instead of -Z.
const St1Par kPlane{"plane", 128};
// Bars 1..4 of length 10; bar 2 runs from x = 10 to 20.
const std::string kBars = "GENER 5 NOEUD X 0 10\nGENER 4 BARRE DE 1 1 A 2 1\n";

// Records a failed conversion through EXPECT_TRUE, then returns an empty vector, so that a bad row
// fails the test without indexing into nothing.
std::vector<Load> loads_of(const std::string& deck, bool lenient = false, const St1Par& par = {"spatiale", 128}) {
  const auto c = convert(kBars + deck, lenient, par);
  EXPECT_TRUE(c.deck) << c.error;
  if (!c.deck || c.model().load_cases.empty()) return {};
  return c.model().load_cases.back().loads;
}

TEST(Charg, HeadersMakeCases) {
  // Header numbers are rounded half away from zero: 1.5 gives id 2 and -2.5 gives id -3. The last
  // header reuses id 1 for a combined case named c.
  const auto c = convert("CHARG 1.5\nFIN\nCHARG -2.5 'b'\nFIN\nCHARG 1\nFIN\nCHARG 1 COMB 'c'\nFIN");
  ASSERT_TRUE(c.deck) << c.error;
  const auto& cases = c.model().load_cases;
  ASSERT_EQ(cases.size(), 4u);
  EXPECT_EQ(cases[0].id, 2);
  EXPECT_EQ(cases[1].id, -3);
  EXPECT_EQ(cases[1].name, "b");
  EXPECT_EQ(cases[2].id, 1);
  EXPECT_FALSE(cases[2].name);
  EXPECT_EQ(cases[3].name, "c");
  // Two cases have id 1, at indices 2 and 3, and resolve_load_case returns the first. An unknown
  // id throws BuildError.
  EXPECT_EQ(brq_st1::builder::resolve_load_case(cases, 1), 2u);
  EXPECT_THROW(brq_st1::builder::resolve_load_case(cases, 9), brq_st1::builder::BuildError);
  // A case still open at the end keeps its loads.
  EXPECT_EQ(loads_of("CHARG 1\nNOEUD 3").size(), 1u);
}

TEST(Charg, RowsMakeLoads) {
  using F3 = brq_model::F3;
  // NOEUD takes components by position, and 99 after the six does not appear in the load, or by
  // keyword, where a repeated keyword keeps its last value. A bare BARRE, NOEUD or TEMP line makes
  // the rows after it reuse that keyword. LIN XL with ABS divides by the bar length 10, so 2 8
  // becomes 0.2 0.8. Bar 7 does not exist, yet REL passes because it needs no length. The three
  // POIDS lines give a single SelfWeight, and the NOEUD line after FIN adds no load to the case.
  const std::vector<std::pair<std::string, std::vector<Load>>> cases{
      {"NOEUD 3", {load::NodalForce{3, {}}}},
      {"NOEUD 3 0 0 -10 0 0 0 99", {load::NodalForce{3, {0, 0, -10, 0, 0, 0}}}},
      {"NOEUD 3 FZ -1 MX 2 FZ -3", {load::NodalForce{3, {0, 0, -3, 2, 0, 0}}}},
      {"NOEUD TOUT FZ -1", {load::NodalForce{1, {0, 0, -1}}, load::NodalForce{2, {0, 0, -1}},
                            load::NodalForce{3, {0, 0, -1}}, load::NodalForce{4, {0, 0, -1}},
                            load::NodalForce{5, {0, 0, -1}}}},
      {"BARRE\n1 A 2 UNI FZ -10\nNOEUD 5\n4 CON 0.5 FZ -5 LOC",
       {load::BarUniform{1, LoadFrame::Global, F3{0, 0, -10}}, load::BarUniform{2, LoadFrame::Global, F3{0, 0, -10}},
        load::NodalForce{5, {}}, load::BarConcentrated{4, LoadFrame::Local, 0.5, F3{0, 0, -5}}}},
      {"BARRE 2 UNI FX 1 PRO GLO FY 2", {load::BarUniform{2, LoadFrame::Global, F3{1, 2, 0}}}},
      {"BARRE 2 LIN XL 2 8 ABS FZ -1 -2", {load::BarLinear{2, LoadFrame::Global, F3{0, 0, -1}, F3{0, 0, -2}, 0.2, 0.8}}},
      {"BARRE 2 LIN ABS FZ -1 -2 PRO", {load::BarLinear{2, LoadFrame::Projected, F3{0, 0, -1}, F3{0, 0, -2}, 0, 1}}},
      {"BARRE 7 LIN XL 0.1 0.2 REL FX 1 1", {load::BarLinear{7, LoadFrame::Global, F3{1, 0, 0}, F3{1, 0, 0}, 0.1, 0.2}}},
      {"BARRE 2 PAR FZ -1 -4 -1 LOC",
       {load::BarParabolic{2, LoadFrame::Local, F3{0, 0, -1}, F3{0, 0, -4}, F3{0, 0, -1}}}},
      {"APPUI 5 DZ -0.01", {load::SupportDisp{5, {std::nullopt, std::nullopt, -0.01}}}},
      {"APPUI 5 RZ 1 DX 2 RZ 3", {load::SupportDisp{5, {2.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3.0}}}},
      {"TEMP 1 A 2 UNI 20", {load::Thermal{1, 20, 0, 0}, load::Thermal{2, 20, 0, 0}}},
      {"TEMP\n3 GZ 4 DT 1\n4 1 2 3", {load::Thermal{3, 1, 0, 4}, load::Thermal{4, 1, 2, 3}}},
      {"POIDS PROPRE\nPOIDS TOUT\nPOIDS", {load::SelfWeight{{0, 0, -9.81}}}},
      {"DEFOR\n5 UNI DX 1E-4\nFIN\nNOEUD 1 0 0 0", {load::ImposedStrain{5, 1e-4, 0, 0, 0}}},
  };
  for (const auto& [rows, expected] : cases) EXPECT_EQ(loads_of("CHARG 1\n" + rows), expected) << rows;
  EXPECT_EQ(loads_of("CHARG 1\nPOIDS PROPRE", false, kPlane), (std::vector<Load>{load::SelfWeight{{0, -9.81, 0}}}));
}

TEST(Charg, PoidsListAndCableByMode) {
  // Strict mode refuses a bar list after POIDS PROPRE. The line number 4 counts the two kBars
  // lines.
  EXPECT_EQ(error_of(kBars + "CHARG 1\nPOIDS PROPRE 1 A 5"),
            "parse error: line 4: malformed poids propre: a specific bar list is not representable (self-weight is "
            "global in the IR); use TOUT or omit the list");
  // Lenient mode keeps one global SelfWeight for both POIDS lines and records a note for it and
  // one for CABLE.
  const auto c = convert(kBars + "CHARG 1\nPOIDS PROPRE 1 A 5\nPOIDS 2\nCABLE 1 TENSION 5\nFIN", true);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().load_cases[0].loads, (std::vector<Load>{load::SelfWeight{{0, 0, -9.81}}}));
  ASSERT_EQ(c.deck->notes.size(), 2u);
  // rfind from position 0 checks that each note starts with the given text.
  EXPECT_EQ(c.deck->notes[0].rfind("POIDS PROPRE with a specific bar list globalized", 0), 0u);
  EXPECT_EQ(c.deck->notes[1].rfind("CHARG ... CABLE n TENSION/PERTE", 0), 0u);
}

TEST(Charg, Errors) {
  // Messages are matched as substrings. An unknown bar under BARRE LIN is reported as "malformed
  // defor", and bad NOEUD or TEMP keywords as "malformed cara/cons". XL 8 2 ABS is divided by 10
  // before the 0 ≤ x1 ≤ x2 ≤ 1 check, which it then fails.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"CHARG 1 'a' 2", "malformed charg: unexpected tokens after CHARG header: Some(Number(2.0, true))"},
      {"CHARG 1 'a' COMB", "malformed charg: unexpected tokens after CHARG header: Some(Ident(\"COMB\"))"},
      {"CHARG 1\n3 UNI FZ 1", "malformed charg: unexpected load line Some(Number(3.0, true))"},
      {"CHARG 1\nCHARG 2", "malformed charg: unexpected load line Some(Ident(\"CHARG\"))"},
      {"CHARG 1\nCABLE 1", "malformed charg: unexpected load line Some(Ident(\"CABLE\"))"},
      {"CHARG 1\nNOEUD 1 FX 1 2", "malformed cara/cons: keyword, got Number(2.0, true)"},
      {"CHARG 1\nNOEUD 1 FXX 1", "malformed cara/cons: unknown keyword 'fxx'"},
      {"CHARG 1\nTEMP 1 10 2 3 4", "malformed charg: unexpected tokens after CHARG TEMP <list> <dt> <gy> <gz>: "
                                   "Some(Number(4.0, true))"},
      {"CHARG 1\nTEMP 1 DT 1 DX 2", "malformed cara/cons: unknown keyword 'dx'"},
      {"CHARG 1\nBARRE 1", "malformed barre-load: expected UNI/CON/LIN"},
      {"CHARG 1\nBARRE 1 2", "malformed barre-load: expected UNI/CON/LIN"},
      {"CHARG 1\nBARRE 1 UNIF FZ 1", "malformed barre-load: unif"},
      {"CHARG 1\nBARRE 1 UNI FZ 1 2", "malformed barre-load: Number(2.0, true)"},
      {"CHARG 1\nBARRE 1 CON 0.5 F 1", "malformed barre-load: unknown keyword 'f'"},
      {"CHARG 1\nBARRE 1 LIN XL 8 2 ABS FZ 1 1", "malformed lin: XL 0.8 0.2 (relative) on bar 1 must satisfy "
                                                "0 \u2264 x1 \u2264 x2 \u2264 1"},
      {"CHARG 1\nBARRE 1 LIN XL -0.5 0.5", "malformed lin: XL -0.5 0.5 (relative) on bar 1 must satisfy"},
      {"CHARG 1\nBARRE 9 LIN XL 1 2 ABS", "malformed defor: unknown bar 9"},
      {"CHARG 1\nBARRE 1 LIN UNI", "malformed lin: unknown keyword 'uni'"},
      {"CHARG 1\nBARRE 1 PAR FZ 1 2 3 4", "malformed par: Number(4.0, true)"},
      {"CHARG 1\nBARRE 1 PAR XL 1", "malformed par: unknown keyword 'xl'"},
      {"CHARG 1\nAPPUI 5", "malformed charg appui: expected at least one DX..RZ imposed-displacement component"},
      {"CHARG 1\nAPPUI 5 DZ 1 2", "malformed charg appui: expected a DX..RZ keyword, got Some(Number(2.0, true))"},
      {"CHARG 1\nAPPUI 5 DW", "malformed charg appui: unknown component 'dw' (expected DX/DY/DZ/RX/RY/RZ)"},
      {"CHARG 1\nNOEUD 1 FZ", "malformed value: expected a numeric value but the command ended early"},
  };
  for (const auto& [deck, expected] : cases) {
    const auto error = error_of(kBars + deck);
    EXPECT_NE(error.find(expected), std::string::npos) << deck << "\n" << error;
  }
  // A failing bar keeps the loads of the bars before it.
  brq_st1::testing::Interpreter in(kBars + "CHARG 1\nBARRE 1,9 LIN XL 1 2 ABS FZ 1 1\n");
  EXPECT_EQ(in.run(), "malformed defor: unknown bar 9");
  EXPECT_EQ(in.b.model.model.load_cases[0].loads.size(), 1u);
}

// A case number past the 64-bit range would saturate onto the largest id, one case for all such
// numbers. Strict refuses the header; lenient leaves the block out up to its FIN, its rows unread
// (a malformed one too), while an assignment among the rows of a plain case still runs and the
// lines of a combined case are its terms; the cases around it stay as they were.
TEST(Charg, CaseNumberPastTheRange) {
  const std::string outside = " lies outside the 64-bit range of ids (-9223372036854775808 to 9223372036854775807)";
  EXPECT_EQ(error_of(kBars + "CHARG 1\nFIN\nCHARG 1E19\nNOEUD 2 FY -1\nFIN"),
            "parse error: line 5: malformed charg: load case 10000000000000000000" + outside);
  EXPECT_EQ(error_of(kBars + "CHARG -1E19 COMB 'c'"),
            "parse error: line 3: malformed charg: load case -10000000000000000000" + outside);

  const auto c = convert(kBars + "Y = 0\nCHARG 1\nNOEUD 2 FY -1\nFIN\nCHARG 1E19 'a'\nNOEUD 2 FY -2\nX = 7\nBARRE 1 UNIF\n"
                                 "FIN\nCHARG 2E19 COMB\nY = 3\n1 2\nFIN\nCHARG 2\nNOEUD 3 FY -3\nFIN\nEC X Y\n",
                         true);
  ASSERT_TRUE(c.deck) << c.error;
  const auto& cases = c.model().load_cases;
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0].id, 1);
  EXPECT_EQ(cases[0].loads, (std::vector<Load>{load::NodalForce{2, {0, -1}}}));
  EXPECT_EQ(cases[1].id, 2);
  EXPECT_EQ(cases[1].loads, (std::vector<Load>{load::NodalForce{3, {0, -3}}}));
  EXPECT_EQ(c.deck->notes, (std::vector<std::string>{
                               "line 7: CHARG load case 10000000000000000000" + outside + " -- left out",
                               "line 12: CHARG load case 20000000000000000000" + outside + " -- left out"}));
  // X was assigned among the rows; Y = 3 was a term of the combined case, left out with it.
  EXPECT_EQ(c.deck->output, "7.000000e0 0.000000e0\n");
}

TEST(Defor, RowsMakeImposedDeformations) {
  using F4 = brq_model::F4;
  // CON turns rotation and DX components into a Dislocation and DY or DZ into a ShearDislocation,
  // at a position of 0 when no XL is given. For CON, XL counts as ABS by default, so 2.5 on a bar
  // of 10 gives 0.25, and REL keeps 0.5. LIN XL 2 6 becomes 0.2 0.6 by default and stays 2 6 with
  // REL. A repeated DX under UNI keeps its last value.
  const std::vector<std::pair<std::string, std::vector<Load>>> cases{
      {"DEFOR 2 CON XL 2.5 RZ 0.001", {load::Dislocation{2, 0.25, F4{0, 0, 0, 0.001}}}},
      {"DEFOR 2 CON XL 2.5 RZ 0.001 DY 0.002",
       {load::Dislocation{2, 0.25, F4{0, 0, 0, 0.001}}, load::ShearDislocation{2, 0.25, 0.002, 0}}},
      {"DEFOR 2 CON DZ 3 LOC ABS", {load::ShearDislocation{2, 0, 0, 3}}},
      {"DEFOR 3 CON XL 0.5 REL DX 0.001", {load::Dislocation{3, 0.5, F4{0.001, 0, 0, 0}}}},
      {"DEFOR 3 CON DX 0.001", {load::Dislocation{3, 0, F4{0.001, 0, 0, 0}}}},
      {"DEFOR 1 A 2 UNI RY 2E-4", {load::ImposedStrain{1, 0, 0, 2e-4, 0}, load::ImposedStrain{2, 0, 0, 2e-4, 0}}},
      {"DEFOR 2 LIN XL 2 6 DX 0 1E-4", {load::ImposedStrainLinear{2, 0.2, 0.6, F4{}, F4{1e-4, 0, 0, 0}}}},
      {"DEFOR 2 LIN XL 2 6 REL DX 0 1E-4", {load::ImposedStrainLinear{2, 2, 6, F4{}, F4{1e-4, 0, 0, 0}}}},
      {"DEFOR 9 LIN RZ 1E-4 1E-4", {load::ImposedStrainLinear{9, 0, 1, F4{0, 0, 0, 1e-4}, F4{0, 0, 0, 1e-4}}}},
      {"DEFOR\n5 UNI DX 1E-4 DX 2E-4", {load::ImposedStrain{5, 2e-4, 0, 0, 0}}},
  };
  for (const auto& [rows, expected] : cases) EXPECT_EQ(loads_of("CHARG 1\n" + rows), expected) << rows;
}

TEST(Defor, Errors) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"DEFOR 2", "malformed defor: expected CON/UNI/LIN"},
      {"DEFOR 2 3", "malformed defor: expected CON/UNI/LIN"},
      {"DEFOR 2 PAR DX 1", "malformed defor: expected CON/UNI/LIN, got par"},
      {"DEFOR 2 CON 3", "malformed defor: Number(3.0, true)"},
      {"DEFOR 2 UNI DX 1 2", "malformed defor uni: Number(2.0, true)"},
      {"DEFOR 2 LIN DX 1 2 3", "malformed defor lin: Number(3.0, true)"},
      {"DEFOR 2 CON QQ 1", "malformed defor con: unknown keyword 'qq'"},
      {"DEFOR 1 UNI REL", "malformed defor uni: unknown keyword 'rel'"},
      {"DEFOR 1 UNI XL 1 DX 1", "malformed defor uni: unknown keyword 'xl'"},
      {"DEFOR 2 LIN GLO DX 1 1", "malformed defor: GLO frame not supported for imposed deformations (local frame only)"},
      {"DEFOR 1 UNI DY 0.1", "malformed defor uni: dy (uniform transverse shear strain) is not representable in the "
                             "initial-strain model"},
      {"DEFOR 1 LIN DZ 1 1", "malformed defor lin: dz (transverse shear strain) is not representable in the "
                             "initial-strain model"},
      {"DEFOR 2 CON XL 1", "malformed defor: CON specifies no jump (need at least one of DX/DY/DZ/RX/RY/RZ)"},
      {"DEFOR 2 UNI", "malformed defor uni: UNI specifies no strain (need DX/RX/RY/RZ)"},
      {"DEFOR 2 LIN DX 0 0", "malformed defor lin: LIN specifies no strain (need at least one of DX/RX/RY/RZ)"},
      {"DEFOR 2 CON XL 12 RZ 1", "malformed defor con: XL 12 (ABS) must be in [0,10] for bar 2"},
      {"DEFOR 2 CON XL 1.5 REL DX 1", "malformed defor con: XL 1.5 (REL) must be in [0,1]"},
      {"DEFOR 9 CON DX 1", "malformed defor: unknown bar 9"},
      {"DEFOR 9 LIN XL 1 2 DX 1 1", "malformed defor: unknown bar 9"},
  };
  for (const auto& [deck, expected] : cases) {
    const auto error = error_of(kBars + "CHARG 1\n" + deck);
    EXPECT_NE(error.find(expected), std::string::npos) << deck << "\n" << error;
  }
}

TEST(Comb, TermsCopyScaledSnapshots) {
  const std::string base = "CHARG 1\nNOEUD 2 FY -10\nBARRE 1 LIN XL 0.2 0.8 LOC FZ 1 2\nAPPUI 3 DZ 0.5\nPOIDS\n"
                           "DEFOR 2 CON XL 5 RZ 1 DY 2\nTEMP 1 3 4 5\nFIN\nCHARG 2\nNOEUD 2 FY -4\nFIN\n";
  // A COMB term copies every load of each named case, in case order, scaled by the coefficient.
  // 1.35 multiplies forces, support displacements, self-weight, both dislocations and all three
  // thermal fields, while positions such as XL stay as they are. The CHARG 2 after the combined
  // case adds NOEUD 5 to no term, as terms copy cases as they stand when read.
  auto c = convert(kBars + base + "CHARG 3 COMB\nCHARG 1,2 1.35\nFIN\nCHARG 2\nNOEUD 5\nFIN");
  ASSERT_TRUE(c.deck) << c.error;
  using F3 = brq_model::F3;
  const std::vector<Load> expected{
      load::NodalForce{2, {0, -10 * 1.35}},
      load::BarLinear{1, LoadFrame::Local, F3{0, 0, 1.35}, F3{0, 0, 2 * 1.35}, 0.2, 0.8},
      load::SupportDisp{3, {std::nullopt, std::nullopt, 0.5 * 1.35}},
      load::SelfWeight{{0, 0, -9.81 * 1.35}},
      load::Dislocation{2, 0.5, {0, 0, 0, 1.35}},
      load::ShearDislocation{2, 0.5, 2 * 1.35, 0},
      load::Thermal{1, 3 * 1.35, 4 * 1.35, 5 * 1.35},
      load::NodalForce{2, {0, -4 * 1.35}},
  };
  EXPECT_EQ(c.model().load_cases[2].loads, expected);

  // CHARG 1 2 is case 1 with factor 2; the own id is passed over; two cases 1: the first one.
  const std::vector<std::pair<std::string, std::vector<Load>>> terms{
      {"CHARG 2 2", {load::NodalForce{2, {0, -8}}}},
      {"2", {load::NodalForce{2, {0, -4}}}},
      {"2 0", {load::NodalForce{2, {0, 0}}}},
      {"X -1", {load::NodalForce{2, {0, 4}}}},
  };
  // X = 2 lets the term X name case 2. A term may be written with or without CHARG, and a
  // coefficient of 0 still copies the load, with zeros.
  for (const auto& [rows, want] : terms) {
    c = convert(kBars + "X = 2\n" + base + "CHARG 4 COMB\n" + rows + "\nFIN");
    ASSERT_TRUE(c.deck) << rows << c.error;
    EXPECT_EQ(c.model().load_cases.back().loads, want) << rows;
  }
  // No FIN closes the combined case here, yet its term is still applied.
  c = convert(kBars + "CHARG 1\nNOEUD 1\nFIN\nCHARG 1\nNOEUD 2\nFIN\nCHARG 3 COMB\n1");
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().load_cases.back().loads, (std::vector<Load>{load::NodalForce{1, {}}}));
}

TEST(Comb, Errors) {
  // A plain case 5 exists, yet the term 5 inside CHARG 5 COMB is refused as not previously
  // defined. The range 1 A 3 fails at case 2, which does not exist.
  const std::string base = "CHARG 1\nNOEUD 2 FY -10\nFIN\nCHARG 5\nFIN\nCHARG 5 COMB\n";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"CHARG 1 2 3", "malformed charg comb: unexpected tokens after CHARG <list> <coef>"},
      {"TOUT", "malformed charg comb: TOUT is not allowed as a combined-load term (list the case numbers explicitly)"},
      {"VIDE", "malformed charg comb: a combined-load term needs at least one case number"},
      {"5", "malformed charg comb: combined-load term references load case 5, which is not a previously-defined case"},
      {"CHARG 1 A 3 0.5", "references load case 2, which is not"},
  };
  for (const auto& [rows, expected] : cases) {
    const auto error = error_of(kBars + base + rows);
    EXPECT_NE(error.find(expected), std::string::npos) << rows << "\n" << error;
  }
  // The copies made before a failing number stay, and the case stays open.
  brq_st1::testing::Interpreter in(kBars + base + "CHARG 1 A 3 0.5\n");
  EXPECT_NE(in.run().find("references load case 2"), std::string::npos);
  EXPECT_EQ(in.b.model.model.load_cases.back().loads.size(), 1u);
  EXPECT_TRUE(in.b.comb_case);
}

TEST(Comb, CopiesCountAgainstTheLimits) {
  brq_st1::Limits limits;
  limits.max_records = 30;
  const std::string deck = kBars + "CHARG 1\nNOEUD 1 A 5 PAS 1\nNOEUD 1 A 5\nFIN\nCHARG 2 COMB\n1\n1\n1\n";
  auto c = convert(deck, false, {"spatiale", 128}, limits);
  EXPECT_FALSE(c.deck);
  EXPECT_EQ(c.error, "parse error: line 10: malformed model: more than 30 loads");
  limits = {};
  // work_budget counts interpreter steps, and 40 is too few for this deck.
  limits.work_budget = 40;
  c = convert(deck, false, {"spatiale", 128}, limits);
  EXPECT_NE(c.error.find("malformed control: the deck exceeds 40 interpreter steps"), std::string::npos) << c.error;
}

}  // namespace
