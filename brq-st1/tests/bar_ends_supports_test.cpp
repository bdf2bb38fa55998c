#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "convert.hpp"

namespace {

using brq_model::Flags6;
using brq_model::Support;
using brq_model::Vec3;
using brq_st1::driver::St1Par;
using brq_st1::testing::convert;
using brq_st1::testing::error_of;

const St1Par kPlane{"plane", 128};
// Bars 1, 2, 3 and 5 all join nodes 1 and 2, and there is no bar 4. So bars[3] is bar 5, and id 9
// names no bar in any of the error cases.
const std::string kBars = "NOEUD 1,2,3 0 0 0\nBARRE 1,2,3,5 1 2\n";

TEST(BarEnds, BetaExcArt) {
  // The expected releases {true, false, true, true} read as OR RY set, OR RZ not set, EX RY set
  // and EX RZ set.
  auto c = convert(kBars + "BETA 1,2 90\nEXC 3 OR 0 0.5 EX X 1\nART 5 OR RY EX RY RZ");
  ASSERT_TRUE(c.deck) << c.error;
  const auto& bars = c.model().bars;
  EXPECT_EQ(bars[0].beta, 90);  // passed as written
  EXPECT_EQ(bars[1].beta, 90);
  EXPECT_EQ(bars[2].ecc_or, (Vec3{0, 0.5, 0}));
  EXPECT_EQ(bars[2].ecc_ex, (Vec3{1, 0, 0}));
  EXPECT_EQ(bars[3].releases, (brq_model::EndReleases{true, false, true, true}));

  // A later EXC on bar 3 replaces both sides, so an EX-only line drops the earlier OR offset, and
  // a lone value fills X. ART 5 OR with no rotation words clears the releases back to the default.
  c = convert(kBars + "EXC 3 OR 0 0.5 EX X 1\nEXC 3 EX 0.2\nART 5 OR RY\nART 5 OR");
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_FALSE(c.model().bars[2].ecc_or);
  EXPECT_EQ(c.model().bars[2].ecc_ex, (Vec3{0.2, 0, 0}));
  EXPECT_EQ(c.model().bars[3].releases, brq_model::EndReleases{});

  // Under kPlane the Z offset of bar 3 ends as zero. A bare OR gives bar 1 a zero offset, not an
  // absent one, and EXC alone on its line takes its rows from the following lines.
  c = convert(kBars + "EXC 3 OR Z 4\nEXC 1 OR\nEXC\n2 EX 1 2", false, kPlane);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().bars[2].ecc_or, (Vec3{0, 0, 0}));
  EXPECT_EQ(c.model().bars[0].ecc_or, (Vec3{0, 0, 0}));
  EXPECT_FALSE(c.model().bars[0].ecc_ex);
  EXPECT_EQ(c.model().bars[1].ecc_ex, (Vec3{1, 2, 0}));  // EXC rows continue
}

TEST(BarEnds, Errors) {
  // Each case is a deck tail, the driver parameters and the expected message. Tokens that are out
  // of place are quoted in their debug form, e.g. Some(Number(3.0, true)).
  const std::vector<std::tuple<std::string, St1Par, std::string>> cases{
      {"BETA", kPlane, "malformed beta: expected a bar list and an angle"},
      {"BETA 1", kPlane, "malformed beta: expected an angle after the bar list"},
      {"BETA 1 90 0", kPlane, "malformed beta: unexpected tokens after BETA <list> <angle>"},
      {"BETA 1,9 1", kPlane, "malformed beta: unknown bar 9 (declare it with BARRE/GENER before BETA)"},
      {"EXC 3", kPlane, "malformed exc: EXC needs at least one OR/EX side with offset coordinates"},
      {"EXC 3 OR 1 2 3", kPlane, "malformed exc: expected OR/EX, got Some(Number(3.0, true))"},
      {"EXC 3 OR dx", kPlane, "malformed exc: unexpected EXC token 'dx' (expected X/Y/Z, a coordinate, or OR/EX)"},
      {"EXC 3 MI 1", kPlane, "malformed exc: unknown EXC keyword 'mi' (expected OR/EX)"},
      {"EXC 3 OR X 1 W 2", kPlane, "malformed exc: unknown EXC coordinate 'w' (expected X/Y/Z)"},
      {"EXC 3 OR X 1 2", kPlane, "malformed exc: expected X/Y/Z or OR/EX, got Some(Number(2.0, true))"},
      {"EXC 9 OR", kPlane, "malformed exc: unknown bar 9 (declare it with BARRE/GENER before EXC)"},
      {"ART", kPlane, "malformed art: expected a bar list and an OR/EX release clause"},
      {"ART 5", kPlane, "malformed art: ART needs at least one OR/EX side (an empty ART would clear no specific releases)"},
      {"ART 5 RY", kPlane, "malformed art: RY must follow an OR/EX side keyword"},
      {"ART 5 RZ OR", kPlane, "malformed art: RZ must follow an OR/EX side keyword"},
      {"ART 5 OR RX", kPlane, "malformed art: unknown ART keyword 'rx' (expected OR/EX/RY/RZ)"},
      {"ART 5 OR 1", kPlane, "malformed art: expected OR/EX/RY/RZ, got Some(Number(1.0, true))"},
      {"ART 9 OR RY", kPlane, "malformed art: unknown bar 9 (declare it with BARRE/GENER before ART)"},
  };
  for (const auto& [deck, par, expected] : cases)
    EXPECT_EQ(error_of(kBars + deck, false, par), "parse error: line 3: " + expected) << deck;
  // The bars before an unknown id keep their update.
  const auto c = convert(kBars + "BETA 1,9 1");
  EXPECT_FALSE(c.deck);
}

// The shorter Flags6 lists in the cases fill DX, DY, DZ, RX, RY, RZ from the front. For example,
// {true} blocks DX only, and six values with the last one true block RZ only.
Support rigid(brq_model::Id node, Flags6 blocked, brq_model::OptF rot = std::nullopt) {
  return {node, blocked, brq_model::SupportRigid{}, rot};
}

TEST(Supports, RigidSupports) {
  // In these strict decks, words and numbers after the DOF words (0.5, Z NEG) are passed over
  // without error. APPUI 7 NOEUD 3,4 takes the nodes after NOEUD, TOUT expands to nodes 1 to 4,
  // and a bare APPUI reads rows until the next command.
  const std::vector<std::pair<std::string, std::vector<Support>>> cases{
      {"APPUI 1,2 DX DY DZ\nAPPUI 2 RZ",
       {rigid(1, {true, true, true}), rigid(2, {false, false, false, false, false, true})}},
      {"APPUI 1 dx 0.5 rz", {rigid(1, {true, false, false, false, false, true})}},
      {"APPUI 1 DX Z NEG", {rigid(1, {true})}},
      {"APPUI 7 NOEUD 3,4 DX", {rigid(3, {true}), rigid(4, {true})}},
      {"APPUI TOUT DZ", {rigid(1, {false, false, true}), rigid(2, {false, false, true}), rigid(3, {false, false, true}),
                         rigid(4, {false, false, true})}},
      {"APPUI 4 DX ROT 0.3", {rigid(4, {true}, 0.3)}},
      {"APPUI\n1 DX\n2 DY\nNOEUD 9 0 0 0", {rigid(1, {true}), rigid(2, {false, true})}},
  };
  for (const auto& [deck, supports] : cases) {
    const auto c = convert("NOEUD 1,2,3,4 0 0 0\n" + deck);
    ASSERT_TRUE(c.deck) << deck << ": " << c.error;
    EXPECT_EQ(c.model().supports, supports) << deck;
  }
}

TEST(Supports, ElasticSupports) {
  // EL DI gives six diagonal terms, stored as written, while the DX word still sets its blocked
  // flag.
  auto c = convert("NOEUD 5 0 0 0\nAPPUI 5 DX EL DI 0 0 1e6 0 0 0");
  ASSERT_TRUE(c.deck) << c.error;
  ASSERT_EQ(c.model().supports.size(), 1u);
  EXPECT_EQ(c.model().supports[0].blocked, (Flags6{true}));
  EXPECT_EQ(std::get<brq_model::SupportElasticDiag>(c.model().supports[0].kind).stiffness,
            (brq_model::OptF6{0.0, 0.0, 1e6, 0.0, 0.0, 0.0}));

  // The 21 written terms (row by row) are stored column by column.
  c = convert("NOEUD 5 0 0 0\nAPPUI 5 ROT 0.1 EL\n1 2 3 4 5 6 7 8 9 10\n11 12 13 14 15 16 17 18 19 20 21");
  ASSERT_TRUE(c.deck) << c.error;
  const auto& full = std::get<brq_model::SupportElasticFull>(c.model().supports[0].kind);
  // Written rows 1; 2 3; 4 5 6; 7 to 10; 11 to 15; 16 to 21 form the lower triangle. Read down
  // column one this gives 1, 2, 4, 7, 11, 16, then column two gives 3, 5, 8, 12, 17, and so on.
  const std::array<double, 21> stored{1, 2, 4, 7, 11, 16, 3, 5, 8, 12, 17, 6, 9, 13, 18, 10, 14, 19, 15, 20, 21};
  EXPECT_EQ(full.packed, stored);
  EXPECT_EQ(c.model().supports[0].rot_alpha, 0.1);

  // A DI stiffness needing 6 terms completes on its second row.
  c = convert("NOEUD 5 0 0 0\nAPPUI 5 EL DI 1 2\n3 4 5 6");
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().supports.size(), 1u);
}

TEST(Supports, Errors) {
  // Terms spread over rows are counted across lines. An error is reported on the line where the
  // count goes wrong or where the next command cuts it short.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"APPUI 1 DX FOO", "line 1: malformed appui: unknown clause / DOF keyword 'FOO'"},
      {"APPUI 5 DECOL", "line 1: malformed appui: DECOL (compression-only / uplift) supports are not wired through "
                        "the CHARG/PHASAGE exec path yet; a DECOL clause must not be silently treated as rigid"},
      {"APPUI 5 EL DI 1 2 3 4 5 6 7",
       "line 1: malformed appui-el-di: EL DI expects 6 terms (SPATIALE), got 7 (PLANE/GRILL reduced EL sets are a "
       "follow-up)"},
      {"APPUI 5 EL DI 1 2\n3 4 5 6 7", "line 2: malformed appui-el-di: EL stiffness has too many terms: expected 6, got 7"},
      {"APPUI 5 EL DI 1 2 3\nNOEUD 9 0 0 0",
       "line 2: malformed appui-el: APPUI ... EL stiffness ended before all terms were given (the row-packed lower "
       "triangle / diagonal must be completed before the next command)"},
      {"APPUI 5 EL 1 2 3\n4 5", "line 2: malformed appui-el: APPUI ... EL stiffness incomplete at end of deck: expected "
                                "21 terms, got 5"},
  };
  for (const auto& [deck, expected] : cases) EXPECT_EQ(error_of(deck), "parse error: " + expected) << deck;
}

TEST(Supports, LenientNotesNameEachSkippedClause) {
  // Lenient decks note each skipped clause in order. The second line's NEG adds no note, so the
  // same clause text is noted only once.
  auto c = convert("NOEUD 1 0 0 0\nAPPUI 1 DZ NEG 0.5 X\nAPPUI 1 DZ NEG", true);
  ASSERT_TRUE(c.deck) << c.error;
  const std::string tail = " not converted -- the support blocks only the DOF words given";
  EXPECT_EQ(c.deck->notes, (std::vector<std::string>{"APPUI clause NEG" + tail, "APPUI clause 0.5" + tail,
                                                     "APPUI clause X" + tail}));
  c = convert("NOEUD 1 0 0 0\nAPPUI 1 DZ NEG");
  EXPECT_TRUE(c.deck->notes.empty());  // strict decks carry no notes
}

}  // namespace
