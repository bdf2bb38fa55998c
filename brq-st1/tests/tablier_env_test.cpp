/*
 * Checks that lenient conversion turns TABLIER (carriageway) and ENV blocks into the deck's
 * definitions, and that strict conversion rejects both commands. Each table case wraps a block
 * body into a deck, converts it and compares the recorded definition and, for TABLIER, the notes
 * left for ignored rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "convert.hpp"

namespace {

using brq_st1::builder::EnvDef;
using brq_st1::builder::EnvTerm;
using brq_st1::builder::TablierDef;
using brq_st1::testing::convert;
using brq_st1::testing::error_of;

// Passed to convert and error_of so these blocks are accepted; without it both commands fail as
// unknown, as the last check of each test shows.
constexpr bool kLenient = true;
// Prepended to each TABLIER case so the model has bars for the BARRE lists to name.
const std::string kBars = "GENER 11 NOEUD X 0 10\nGENER 10 BARRE DE 1 1 A 2 1\n";

TEST(Tablier, CarriagewayAndItsNotes) {
  const std::vector<std::int64_t> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    std::string body;
    TablierDef expected;
    std::vector<std::string> notes;
  };
  // Widths add up over the strip rows, e.g. 3.5 + 3.5 + 2 = 9 in the first case; a block with no
  // counted strip leaves the width at negative zero.
  const std::vector<Case> cases{
      {"BARRE 1 A 10\nZONE_TRANS\n1 LARG 3.5\n2 LARG 3.5\n3 LARG 2\nFIN", {ten, 9, 1, 1}, {}},
      {"ZONE_TRANS\n1 LARG 3 + 0.5\nCLASSE 2\n4 LARG 1\nCLASSE TRAFIC 1.5\nFIN", {{}, 3.5, 2, 2}, {}},
      {"CLASSE -3\nFIN", {{}, -0.0, 0, 1}, {}},
      {"BARRE TOUT\nBARRE 1,2\nZONE_TRANS\n1 LARG 3\n2 3\n3 LARG w\nFIN",
       {{1, 2}, 3, 1, 1},
       {"TABLIER strip row ignored: no LARG", "TABLIER strip row ignored: undefined variable `w`"}},
      {"BARRE 1 A 3 PAS 0\nCLASSE TRAFIC\nCLASSE 2 3\nFIN",
       {{}, -0.0, 1, 1},
       {"TABLIER BARRE list ignored: ", "TABLIER CLASSE ignored: ", "TABLIER CLASSE ignored: "}},
      // The deck ends inside the block: recorded as at FIN.
      {"BARRE 4", {{4}, -0.0, 1, 1}, {}},
  };
  for (const auto& [body, expected, notes] : cases) {
    const auto c = convert(kBars + "TABLIER 7\n" + body, kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    ASSERT_TRUE(c.deck->tablier) << body;
    EXPECT_EQ(*c.deck->tablier, expected) << body;
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of the width is compared separately.
    EXPECT_EQ(std::signbit(c.deck->tablier->width), std::signbit(expected.width)) << body;
    ASSERT_EQ(c.deck->notes.size(), notes.size()) << body;
    // Notes are matched by prefix only: rfind at position 0 returns 0 exactly when the note starts
    // with the expected text, so anything after it is not checked.
    for (std::size_t i = 0; i < notes.size(); ++i)
      EXPECT_EQ(c.deck->notes[i].rfind(notes[i], 0), 0u) << c.deck->notes[i];
  }
  // With two TABLIER blocks, the class of the second one, 3, is the one kept.
  const auto c = convert("TABLIER\nCLASSE 2\nFIN\nTABLIER\nCLASSE 3\nFIN", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->tablier->bridge_class, 3u);
  EXPECT_EQ(error_of("TABLIER\nFIN"), "parse error: line 1: unknown command `tablier`");
}

TEST(Env, TermsSourcesAndErrors) {
  struct Case {
    std::string deck;
    EnvDef expected;
  };
  // Each of the four malformed CHARG lines in the third case is recorded as this term.
  const EnvTerm unresolved{7, {}, 1, 1};
  const std::vector<Case> cases{
      {"ENV 10 COMB 'ELU'\nCHARG 1,2 1.35 1.0\nFIN", {10, "ELU", true, {{0, {1, 2}, 1.35, 1.0}}}},
      {"ENV 2\nCHARG\n3 1.5\n4\nFIN", {2, {}, false, {{0, {3}, 1.5, 1.5}, {0, {4}, 1, 1}}}},
      {"ENV 2\nCHARG TOUT\nCHARG 1 1.35 1.0 0.9\nCHARG liste\nCHARG 1 2*\nFIN",
       {2, {}, false, {unresolved, unresolved, unresolved, unresolved}}},
      {"ENV 2\nSURCH 2 1.2\nVENT 3\nENV\n5\nFIN", {2, {}, false, {{3, {}, 1, 1}, unresolved, {1, {}, 1, 1}}}},
      {"ENV 2.5\nCHARG 1", {3, {}, false, {{0, {1}, 1, 1}}}},
  };
  for (const auto& [deck, expected] : cases) {
    const auto c = convert(deck, kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    EXPECT_EQ(c.deck->env_defs, std::vector<EnvDef>{expected}) << deck;
  }
  const std::vector<std::pair<std::string, std::string>> errors{
      {"ENV 10 'ELU' COMB", "line 1: malformed env: unexpected tokens after ENV header: Some(Ident(\"COMB\"))"},
      {"ENV 10\n3 1.5",
       "line 2: malformed env: a bare ENV term (<list> <coef>) needs a preceding source keyword (CHARG/ENV/SURCH/...) "
       "on an earlier line to inherit"},
      {"ENV 10\n'a'",
       "line 2: malformed env: an ENV term line must start with a source keyword (CHARG/ENV/SURCH/...) or a bare "
       "<list> <coef> continuation"},
  };
  for (const auto& [deck, message] : errors) EXPECT_EQ(error_of(deck, kLenient), "parse error: " + message) << deck;
  EXPECT_EQ(error_of("ENV 1\nFIN"), "parse error: line 1: unknown command `env`");
}

}  // namespace
