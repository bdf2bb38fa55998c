/*
 * Checks how the interpreter dispatches deck commands: keyword matching, rows that carry on a
 * command until the next keyword, blocks that lenient mode skips and notes, the deduplication of
 * notes, and the line numbers that errors report. Most cases run the whole converter through
 * convert or error_of from convert.hpp. NotesAreKeptOnce drives an Interpreter's builder directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert.hpp"
#include "brq_testing/cpu_clock.hpp"

namespace {

using brq_st1::testing::convert;
using brq_st1::testing::error_of;
using brq_st1::testing::Interpreter;

// A keyword matches in any case but only in full, so NOE and MAT are unknown in strict mode. FIN
// on its own is an error in strict mode and accepted in lenient mode. A number or a minus sign at
// the start of a line is no command, and the error gives the line that holds that token, counting
// blank lines.
TEST(Dispatch, KeywordsAndUnknownCommands) {
  const std::vector<std::tuple<std::string, bool, std::string>> cases{
      {"SPECTRE", false, "parse error: line 1: unknown command `spectre`"},
      {"NOE 1 0 0 0", false, "parse error: line 1: unknown command `noe`"},
      {"FIN", false, "parse error: line 1: unknown command `fin`"},
      {"MAT 1", false, "parse error: line 1: unknown command `mat`"},
      {"FIN", true, "no error"},
      {"1", false, "parse error: line 1: malformed ?: command must start with a keyword, got Some(Number(1.0, true))"},
      {"NOEUD\n-1 0 0 0", false,
       "parse error: line 2: malformed ?: command must start with a keyword, got Some(Minus)"},
      {"Noeud 1 0 0 0\nNOEUD 2 0 0 0\nnoeud 3 0 0 0", false, "no error"},
      {"\n\nN = 1\nNOEUD 1 0 0 Q", false, "parse error: line 4: undefined variable `Q`"},
  };
  for (const auto& [deck, lenient, expected] : cases) EXPECT_EQ(error_of(deck, lenient), expected) << deck;
}

TEST(Dispatch, RowsContinueUntilAKeyword) {
  // The NOEUD rows give nodes 1 and 2 and the BARRE row gives bar 1. FIN ends the rows, and NOEUD
  // 9 adds a third node.
  auto c = convert("NOEUD\n1 0 0 0\n2 5 0 0\nBARRE\n1 1 2\nFIN\nNOEUD 9 0 0 0");
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().nodes.size(), 3u);
  EXPECT_EQ(c.model().bars.size(), 1u);
  // SPECTRE is no geometry word: a NOEUD row, read as a list variable.
  EXPECT_EQ(error_of("NOEUD\n1 0 0 0\nSPECTRE 7 0 0"), "parse error: line 3: undefined variable `SPECTRE`");
  // APPUI with arguments opens no rows.
  EXPECT_EQ(error_of("NOEUD 1 0 0 0\nAPPUI 1 DX\n2 DY"),
            "parse error: line 3: malformed ?: command must start with a keyword, got Some(Number(2.0, true))");
}

TEST(Dispatch, DeferredVerbsInTheLenientMode) {
  // SURCH is skipped up to its FIN together with the NOEUD inside it, and the two SURCH blocks
  // leave a single note. LISTER is skipped without opening a block, so the node 2 after it is
  // built.
  auto c = convert("SURCH 1\nNOEUD 1 0 0 0\nx\ny\nFIN\nSURCH 2\nFIN\nLISTER MODE 1 A 5\nNOEUD 2 0 0 0", true);
  ASSERT_TRUE(c.deck) << c.error;
  ASSERT_EQ(c.model().nodes.size(), 1u);
  EXPECT_EQ(c.model().nodes[0].id, 2);
  ASSERT_EQ(c.deck->notes.size(), 2u);
  EXPECT_EQ(c.deck->notes[0].substr(0, 5), "SURCH");
  EXPECT_EQ(c.deck->notes[1].substr(0, 6), "LISTER");

  // DESS and COUL are skipped, but the NOEUD that follows is still built.
  c = convert("DESS\nCOUL 1\nNOEUD 5 0 0 0", true);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().nodes.size(), 1u);

  // Loops still run inside a skipped block; their bodies reach the skip.
  c = convert("MAT\nFAIRE I = 1, 3 << NOEUD I 0 0 0 >>\nFIN\nNOEUD 9 0 0 0", true);
  ASSERT_TRUE(c.deck) << c.error;
  // The three NOEUD of the loop fall inside the MAT block, so only node 9 is built.
  EXPECT_EQ(c.model().nodes.size(), 1u);
}

TEST(Dispatch, ADeferredBlockWithoutFinIsNoted) {
  auto c = convert("NOEUD 1 0 0 0\n\nmasse propre\nNOEUD 2 0 0 0\nAPPUI 1 DX", true,
                   brq_st1::driver::St1Par{"plane", 128});
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().nodes.size(), 1u);
  ASSERT_EQ(c.deck->notes.size(), 2u);
  EXPECT_EQ(c.deck->notes[1], "MASSE block opened on line 3 has no FIN -- every command after it was skipped");
  // A MASSE closed by its FIN gives one note, and an empty lenient deck gives none.
  c = convert("MASSE\nFIN", true);
  EXPECT_EQ(c.deck->notes.size(), 1u);
  c = convert("", true);
  EXPECT_TRUE(c.deck->notes.empty());
}

// record_note drops a note already held and keeps the notes in first-seen order.
TEST(Dispatch, NotesAreKeptOnce) {
  Interpreter in("");
  in.b.record_note("a");
  in.b.record_note("b");
  in.b.record_note("a");
  EXPECT_EQ(in.b.notes, (std::vector<std::string>{"a", "b"}));
}

// Every skipped APPUI clause may give its own note: 100,000 distinct notes must not be checked
// against each other one by one.
TEST(Dispatch, ManyDistinctNotesStayLinear) {
  // Ten thousand APPUI lines carry ten clauses each, numbered 0 to 99,999. The last line repeats
  // clause 7 and adds NEG, and because the repeated note is kept once, the count is 100,000 + 1 =
  // 100,001.
  std::string deck = "NOEUD 1 0 0 0\n";
  for (int k = 0; k < 100000; k += 10) {
    deck += "APPUI 1 DX";
    for (int j = k; j < k + 10; ++j) deck.append(" ").append(std::to_string(j));
    deck += "\n";
  }
  deck += "APPUI 1 DX 7 NEG\n";
  const brq_testing::CpuStopwatch cpu;
  const auto c = convert(deck, true);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_LT(cpu.seconds(), 5.0);
  ASSERT_EQ(c.deck->notes.size(), 100001u);
  EXPECT_EQ(c.deck->notes[7], "APPUI clause 7 not converted -- the support blocks only the DOF words given");
  EXPECT_EQ(c.deck->notes.back(), "APPUI clause NEG not converted -- the support blocks only the DOF words given");
}

TEST(Dispatch, LinesOfErrorsFollowTheDeck) {
  brq_st1::driver::St1Par no_option{std::nullopt, 128};
  EXPECT_EQ(error_of("OPTION cube", false), "parse error: line 1: malformed option: cube");
  EXPECT_EQ(error_of("\nOPTION cube", false, no_option), "parse error: line 2: malformed option: cube");
  EXPECT_EQ(error_of("FAIRE I = 1, 2 <<\nN = 1\nNOEUD 1 0 0 Q\n>>"), "parse error: line 3: undefined variable `Q`");
  // A pass refused by the work budget is the loop's failure: its line, not the body's last one.
  brq_st1::Limits small;
  small.work_budget = 102;  // the option line and the loop, then a pass and a command each
  const std::string exceeded = "malformed control: the deck exceeds 102 interpreter steps (a runaway loop or list)";
  const auto par = brq_st1::testing::spatiale_par();
  EXPECT_EQ(error_of("FAIRE I = 1, 60 <<\nN = 1\n>>", false, par, small), "parse error: line 1: " + exceeded);
  EXPECT_EQ(error_of("\nPOUR I = 1 A 60 <<\nN = 1\n>>", false, par, small), "parse error: line 2: " + exceeded);
}

}  // namespace
