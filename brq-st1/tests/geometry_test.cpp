/*
 * Covers how NOEUD, BARRE, GENER, OPTION and TITRE build nodes and bars in the model, the error
 * texts for malformed commands, and the caps and id ranges the conversion keeps. convert runs a
 * deck in strict or lenient mode under a given St1Par and returns the deck and model, or an error.
 * error_of returns only the message, and Interpreter keeps the builder state after a run, so
 * bar_length can be queried even when the run failed. Lenient mode turns several refusals into a
 * note and leaves the offending record out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert.hpp"

namespace {

using brq_model::Node;
using brq_model::Vec3;
using brq_st1::driver::St1Par;
using brq_st1::testing::convert;
using brq_st1::testing::error_of;
using brq_st1::testing::Interpreter;

const St1Par kPlane{"plane", 128};

// Under plane, Z and any third coordinate are dropped, and spatiale keeps them. NOEUD truncates
// ids (2.7 becomes 2), and a later NOEUD of the same id resets every coordinate but keeps the
// node's place in the list. GENER ids start and step with DI and round half up: DI 1 0.5 over four
// nodes gives 1, 2, 2, 3 at x 0, 1, 2, 3, and the second node 2 replaces the first. A GENER count
// of 0 reads nothing after it.
TEST(Geometry, NodesUnderEachOption) {
  const std::vector<std::tuple<std::string, St1Par, std::vector<Node>>> cases{
      {"NOEUD 3 1.5 2", kPlane, {{3, {1.5, 2, 0}}}},
      {"NOEUD 3 1 2 9", kPlane, {{3, {1, 2, 0}}}},
      {"NOEUD 3 X 1 Z 9", kPlane, {{3, {1, 0, 0}}}},
      {"NOEUD 3 X 1 Z 9", St1Par{"spatiale", 128}, {{3, {1, 0, 9}}}},
      {"NOEUD 1,2 X 4", kPlane, {{1, {4, 0, 0}}, {2, {4, 0, 0}}}},
      {"NOEUD 2.7 0 0", kPlane, {{2, {0, 0, 0}}}},
      {"NOEUD 4 1 1\nNOEUD 5 2 2\nNOEUD 4 Y 7", kPlane, {{4, {0, 7, 0}}, {5, {2, 2, 0}}}},
      {"NOEUD\n1 0 0\n2 5 0\nN = 3\nN 5 0", kPlane, {{1, {0, 0, 0}}, {2, {5, 0, 0}}, {3, {5, 0, 0}}}},
      {"NOEUD 1 0 0\nNOEUD 2 0 0\nNOEUD TOUT X 8", kPlane, {{1, {8, 0, 0}}, {2, {8, 0, 0}}}},
      {"GENER 3 NOEUD DI 10 5 X 0 2 Y 1", kPlane, {{10, {0, 1, 0}}, {15, {2, 1, 0}}, {20, {4, 1, 0}}}},
      {"GENER 4 NOEUD DI 1 0.5 X 0 1", kPlane, {{1, {0, 0, 0}}, {2, {2, 0, 0}}, {3, {3, 0, 0}}}},
      {"GENER 2 NOEUD Z 1 1", kPlane, {{1, {0, 0, 1}}, {2, {0, 0, 2}}}},  // GENER keeps z whatever the option
      {"GENER 0 FOO", kPlane, {}},
  };
  for (const auto& [deck, par, nodes] : cases) {
    const auto c = convert(deck, false, par);
    ASSERT_TRUE(c.deck) << deck << ": " << c.error;
    EXPECT_EQ(c.model().nodes, nodes) << deck;
  }
}

TEST(Geometry, BarsAreReDeclaredWithDefaults) {
  // BARRE 1 1.9 3 truncates its start node to 1. Declaring bar 4 a second time resets beta, the
  // releases, the section and the material to their defaults, and the bar keeps its place. GENER 2
  // BARRE DI 7 makes bars 7 and 8, the second running from node 2 to node 3.
  const auto c = convert(
      "NOEUD 1,2,3 0 0 0\nBARRE 1 1.9 3\nBARRE 4 DE 1 A 2\nBETA 4 0.5\nART 4 OR RY\nGENER 2 BARRE DI 7 DE 1 1 A 2 "
      "1\nBARRE 4 2 1");
  ASSERT_TRUE(c.deck) << c.error;
  const auto& bars = c.model().bars;
  ASSERT_EQ(bars.size(), 4u);
  EXPECT_EQ(std::make_pair(bars[0].n1, bars[0].n2), std::make_pair(1L, 3L));
  EXPECT_EQ(bars[1].id, 4);
  EXPECT_EQ(std::make_pair(bars[1].n1, bars[1].n2), std::make_pair(2L, 1L));
  EXPECT_EQ(bars[1].beta, 0.0);
  EXPECT_EQ(bars[1].releases, brq_model::EndReleases{});
  EXPECT_EQ(bars[1].section, 1);
  EXPECT_EQ(bars[1].material, 1);
  EXPECT_EQ(std::make_pair(bars[3].id, bars[3].n1), std::make_pair(8L, 2L));
  EXPECT_EQ(bars[3].n2, 3);
}

TEST(Geometry, OptionTitleAndErrors) {
  // An OPTION in the deck overrides the option from St1Par. An empty deck takes the St1Par option
  // and has no title.
  auto c = convert("OPTION Spatiale\nTITRE 'Pont'", false, kPlane);
  ASSERT_TRUE(c.deck);
  EXPECT_EQ(c.model().option, brq_model::AnalysisOption::Spatiale);
  EXPECT_EQ(c.deck->title, "Pont");
  c = convert("", false, kPlane);
  EXPECT_EQ(c.model().option, brq_model::AnalysisOption::Plane);
  EXPECT_FALSE(c.deck->title);

  // A GENER count above 1000000 or below 0 is out of range, while a count of 0 is accepted, as the
  // node table shows.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"NOEUD 3 1 2", "parse error: line 1: malformed value: expected a numeric value but the command ended early"},
      {"NOEUD 1 0 0 0 7", "parse error: line 1: malformed noeud: unexpected tokens after NOEUD <list> <coords>: "
                          "Some(Number(7.0, true))"},
      {"BARRE 1 A 2", "parse error: line 1: malformed value: expected a numeric value but the command ended early"},
      {"BARRE 1 1 2 X", "parse error: line 1: malformed barre: unexpected tokens after BARRE <list> [DE] <j1> [A] "
                        "<j2>: Some(Ident(\"X\"))"},
      {"GENER 2 FOO X 1", "parse error: line 1: malformed gener: foo"},
      {"GENER 1000001 NOEUD", "parse error: line 1: malformed gener: count out of range: 1000001"},
      {"GENER -0.6 NOEUD", "parse error: line 1: malformed gener: count out of range: -0.6"},
      {"GENER 2 3", "parse error: line 1: malformed gener: expected NOEUD/BARRE"},
      {"GENER 2 NOEUD 3", "parse error: line 1: malformed gener: clause keyword, got Number(3.0, true)"},
      {"OPTION 3", "parse error: line 1: malformed option: expected PLANE/GRILL/SPATIALE"},
      {"OPTION cubique", "parse error: line 1: malformed option: cubique"},
      {"TITRE Pont", "parse error: line 1: malformed titre: expected a quoted string"},
  };
  for (const auto& [deck, expected] : cases) EXPECT_EQ(error_of(deck), expected) << deck;
}

TEST(Geometry, BarLengthFindsFirstRecords) {
  // A bar on a node the deck never defines fails the strict conversion at the end of the deck.
  Interpreter in("NOEUD 1 0 0 0\nNOEUD 2 3 4 0\nBARRE 1 1 2\nBARRE 2 1 9\n");
  // The strict run fails only at the end of the deck, when bar 2 names node 9, and the builder
  // keeps what it read. Bar 1 therefore has length 5, the hypotenuse from (0,0) to (3,4).
  ASSERT_EQ(in.run(), "malformed barre: bar 2 names node 9, which the deck does not define");
  EXPECT_EQ(in.b.bar_length(1), 5.0);
  const auto error = [&](brq_model::Id bar) {
    try {
      in.b.bar_length(bar);
    } catch (const brq_st1::builder::BuildError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(error(3), "malformed defor: unknown bar 3");
  EXPECT_EQ(error(2), "malformed defor: unknown node 9");
}

TEST(Geometry, RecordCapsHold) {
  // The cap applies to each kind of record. A second GENER 3 NOEUD redefines the same ids 1 to 3,
  // so the node count stays at 3 and passes.
  brq_st1::Limits small;
  small.max_records = 3;
  EXPECT_EQ(error_of("GENER 4 NOEUD", false, brq_st1::testing::spatiale_par(), small),
            "parse error: line 1: malformed model: more than 3 nodes");
  EXPECT_EQ(error_of("GENER 3 NOEUD\nGENER 3 NOEUD", false, brq_st1::testing::spatiale_par(), small), "no error");
  EXPECT_EQ(error_of("BARRE 1,2,3,4 1 2", false, brq_st1::testing::spatiale_par(), small),
            "parse error: line 1: malformed model: more than 3 bars");
  EXPECT_EQ(error_of("APPUI 1,2,3,4 DX", false, brq_st1::testing::spatiale_par(), small),
            "parse error: line 1: malformed model: more than 3 supports");
}

// Ids at the top of the range: 2^63 - 1 reads as 2^63 and takes the largest id; generated ids past
// 2^53 convert where their sums and products are exact, and are refused (strict) or left out with a
// note (lenient) where rounding would make them repeat or where they would leave the range.
TEST(Geometry, IdsAtTheTopOfTheRange) {
  constexpr brq_model::Id kTop = 9223372036854775807;
  // 2^63-1 reads as the double 2^63 and maps to the largest id, for the node and for the bar's end
  // node alike.
  const auto top = convert("NOEUD 9223372036854775807 5 0\nNOEUD 1 0 0\nBARRE 9223372036854775807 1 9223372036854775807",
                           false, kPlane);
  ASSERT_TRUE(top.deck) << top.error;
  EXPECT_EQ(top.model().nodes.front().id, kTop);
  EXPECT_EQ(top.model().bars.front().n2, kTop);

  // The ids start at 2^60 and step by 1024. That step is a multiple of the spacing between doubles
  // near 2^60, so every generated id is exact.
  const auto exact = convert("GENER 3 NOEUD DI 1152921504606846976 1024 X 0 1", false, kPlane);
  ASSERT_TRUE(exact.deck) << exact.error;
  EXPECT_EQ(exact.model().nodes, (std::vector<Node>{{1152921504606846976, {0, 0, 0}},
                                                     {1152921504606848000, {1, 0, 0}},
                                                     {1152921504606849024, {2, 0, 0}}}));

  const std::string rounded = "the id of node 3 of 3 passes 9007199254740992 (2^53), from which on not every whole "
                              "number is a double: the generation rounds it, so that successive ids would repeat or "
                              "skip, or takes it out of the 64-bit range of ids";
  // Starting at 2^53-1, the third id would be 2^53+1, which no double holds, so strict mode
  // refuses it and lenient mode keeps the first two nodes with a note.
  EXPECT_EQ(error_of("GENER 3 NOEUD DI 9007199254740991 X 0 1", false, kPlane),
            "parse error: line 1: malformed gener: " + rounded);
  const auto noted = convert("GENER 3 NOEUD DI 9007199254740991 X 0 1", true, kPlane);
  ASSERT_TRUE(noted.deck) << noted.error;
  EXPECT_EQ(noted.model().nodes.size(), 2u);
  EXPECT_EQ(noted.deck->notes, std::vector<std::string>{"line 1: GENER " + rounded + " -- left out"});
  // 9223372036854774784 + 1024 is 2^63, beyond the largest id.
  EXPECT_EQ(error_of("GENER 2 NOEUD DI 9223372036854774784 1024", false, kPlane),
            "parse error: line 1: malformed gener: the id of node 2 of 2 passes 9007199254740992 (2^53), from which on "
            "not every whole number is a double: the generation rounds it, so that successive ids would repeat or "
            "skip, or takes it out of the 64-bit range of ids");
  // Stepping -1 from -2^63 puts bar 2 below the smallest id.
  EXPECT_EQ(error_of("NOEUD 1,2 0 0\nGENER 2 BARRE DI -9223372036854775808 -1 DE 1 A 2", false, kPlane),
            "parse error: line 2: malformed gener: the id or an end node of bar 2 of 2 passes 9007199254740992 (2^53), "
            "from which on not every whole number is a double: the generation rounds it, so that successive ids would "
            "repeat or skip, or takes it out of the 64-bit range of ids");
  // A start the double does not hold: the generation would begin at the neighbouring double.
  EXPECT_EQ(error_of("NOEUD 1,2 0 0\nGENER 2 BARRE DI -9223372036854775807 -1 DE 1 A 2", false, kPlane),
            "parse error: line 2: malformed gener: the id or an end node of bar 1 of 2 passes 9007199254740992 (2^53), "
            "from which on not every whole number is a double: the generation rounds it, so that successive ids would "
            "repeat or skip, or takes it out of the 64-bit range of ids");
}

// The ends of the range of ids a deck can write: -2^63 and 2^63-1 convert; the numbers past them
// (2^63 itself too) are refused on their line, never saturated onto the end ids.
TEST(Geometry, IdsAtTheEndsOfTheRange) {
  constexpr brq_model::Id kTop = 9223372036854775807;
  constexpr brq_model::Id kBottom = -kTop - 1;
  // -2^63 and 2^63-1 both convert as node ids.
  const auto ends = convert("NOEUD -9223372036854775808 0 0\nNOEUD 9223372036854775807 5 0", false, kPlane);
  ASSERT_TRUE(ends.deck) << ends.error;
  EXPECT_EQ(ends.model().nodes, (std::vector<Node>{{kBottom, {0, 0, 0}}, {kTop, {5, 0, 0}}}));
  const std::string range = " lies outside the 64-bit range of ids (-9223372036854775808 to 9223372036854775807)";
  // Numbers past the ends are refused on their own line, and the message prints the id as the
  // double it was read as.
  EXPECT_EQ(error_of("NOEUD 9223372036854775807 0 0\nNOEUD 9223372036854775808 5 0", false, kPlane),
            "parse error: line 2: malformed noeud: node 9223372036854776000" + range);
  EXPECT_EQ(error_of("NOEUD 1 0 0\nNOEUD -9223372036854777856 5 0", false, kPlane),
            "parse error: line 2: malformed noeud: node -9223372036854778000" + range);
  EXPECT_EQ(error_of("NOEUD 1 0 0\nBARRE 1 1 9223372036854777856", false, kPlane),
            "parse error: line 2: malformed barre: node 9223372036854778000" + range);
  // In lenient mode only the out-of-range member of the list is left out; nodes 1 and 2 still
  // convert.
  const auto noted = convert("NOEUD 1,1E19,2 0 0", true, kPlane);
  ASSERT_TRUE(noted.deck) << noted.error;
  EXPECT_EQ(noted.model().nodes, (std::vector<Node>{{1, {0, 0, 0}}, {2, {0, 0, 0}}}));
  EXPECT_EQ(noted.deck->notes, std::vector<std::string>{"line 1: NOEUD node 10000000000000000000" + range + " -- left out"});
}

}  // namespace
