#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brq_model/number_text.hpp"
#include "convert.hpp"
#include "brq_testing/cpu_clock.hpp"

namespace {

using brq_st1::testing::convert;
using brq_st1::testing::error_of;
using brq_st1::testing::Interpreter;

struct LoopCase {
  std::string deck;
  double passes;
  std::optional<double> last;
};

TEST(CommandLoop, FaireCountsAndLastValues) {
  const std::vector<LoopCase> cases{
      {"FAIRE I = 0, 0.7, 0.1 << N = N + 1 >>", 8, 0.7000000000000001},
      {"FAIRE I = 1, 2, 0.3 << N = N + 1 >>", 4, 1.9},
      {"FAIRE I = 0, 1, 0.1 << N = N + 1 >>", 11, 1.0},
      {"FAIRE I = 1, 3 << N = N + 1 >>", 3, 3},
      {"FAIRE I = 3, 1 << N = N + 1 >>", 0, std::nullopt},
      {"FAIRE I = 3, 1, -1 << N = N + 1 >>", 3, 1},
      {"FAIRE I = 1, 3\n\n<< N = N + 1 >>", 3, 3},                     // the block on a later line
      {"FAIRE I = 1, 9 << N = N + 1 ; SI I > 1 << BRISER >> >>", 2, 2},  // BRISER in SI ends the loop
      {"FAIRE I = 1, 3 << PASSER ; N = N + 100 >>", 0, 3},
      {"POUR I = 1 A 5 PAS -1 << N = N + 1 >>", 0, std::nullopt},
      {"POUR I = 4, 2, 4 << N = N + 1 >>", 3, 4},
      {"SI 1 > 2 << N = 10 >>\n\nSINON << N = N + 1 >>", 1, std::nullopt},
      {"SI 1 < 2 << N = N + 1 >> SINON << N = 10 >>", 1, std::nullopt},
  };
  for (const auto& c : cases) {
    Interpreter in("N = 0\n" + c.deck);
    ASSERT_EQ(in.run(), "ok") << c.deck;
    EXPECT_EQ(in.scalar("N"), c.passes) << c.deck;
    EXPECT_EQ(in.scalar("I"), c.last) << c.deck;
  }
  Interpreter faire("FAIRE I = 0, 0.7, 0.1 << >>");
  ASSERT_EQ(faire.run(), "ok");
  EXPECT_EQ(*faire.scalar("I"), 0.7000000000000001);  // bit-exact: deb + pas * j
}

// Past 2^53 not every whole number is a double: a loop whose values round there would take one value
// twice and skip its neighbour. It is judged whole before its first pass, so nothing of it runs.
TEST(CommandLoop, FaireLoopsPast2To53AreExactOrRefusedWhole) {
  constexpr double b = 9007199254740992.0;  // 2^53
  const auto rounds = [](const std::string& loop, int value, int count) {
    return brq_model::fmt("FAIRE I = {}: its value {} of {} passes 9007199254740992 (2^53), from which on not every "
                          "whole number is a double: the loop rounds it, so that successive values would repeat or "
                          "skip",
                          loop, value, count);
  };
  const std::vector<LoopCase> exact{
      {"FAIRE I = 9007199254740988, 9007199254740991", 4, b - 1},
      {"FAIRE I = 9007199254740992, 9007199254741000, 2", 5, b + 8},
      {"FAIRE I = 18014398509481992, 18014398509481984, -4", 3, 2 * b},
      {"FAIRE I = -9007199254740996, -9007199254740992, 2", 3, -b},
      // Past 2^63 a value names no id: the loop runs as the doubles give it.
      {"FAIRE I = 1E19, 1E19 + 1E4, 1000", 11, 1e19 + 1000.0 * 10},
  };
  for (const auto& c : exact) {
    Interpreter in("N = 0\n" + c.deck + " << N = N + 1 >>");
    ASSERT_EQ(in.run(), "ok") << c.deck;
    EXPECT_EQ(in.scalar("N"), c.passes) << c.deck;
    EXPECT_EQ(in.scalar("I"), c.last) << c.deck;
  }
  const std::vector<std::pair<std::string, std::string>> refused{
      {"FAIRE I = 9007199254740992, 9007199254740996", rounds("9007199254740992, 9007199254740996, 1", 2, 5)},
      // Three exact passes would come first: none runs.
      {"FAIRE I = 9007199254740990, 9007199254740994", rounds("9007199254740990, 9007199254740994, 1", 4, 5)},
      {"FAIRE I = 9007199254740996, 9007199254740992, -1", rounds("9007199254740996, 9007199254740992, -1", 2, 5)},
      {"FAIRE I = 9007199254740991, 9007199254740992, 0.5", rounds("9007199254740991, 9007199254740992, 0.5", 2, 3)},
      {"FAIRE I = -9007199254740992, -9007199254740994, -0.5",
       rounds("-9007199254740992, -9007199254740994, -0.5", 2, 5)},
  };
  for (const auto& [loop, message] : refused) {
    Interpreter in("N = 0\n" + loop + " << N = N + 1 >>\nM = 1");
    EXPECT_EQ(in.run(), message) << loop;
    EXPECT_EQ(in.scalar("N"), 0) << loop;
    EXPECT_EQ(in.scalar("I"), std::nullopt) << loop;
  }
  // Lenient: the loop is left out with its block and one note; the deck goes on after it.
  const auto noted = convert("N = 0\nFAIRE I = 9007199254740992, 9007199254740996 <<\nN = N + 1\n>>\n"
                             "NOEUD 1 0 0 0\n", true);
  ASSERT_TRUE(noted.deck) << noted.error;
  EXPECT_EQ(noted.model().nodes.size(), 1u);
  EXPECT_EQ(noted.deck->notes, std::vector<std::string>{
                                   "line 2: " + rounds("9007199254740992, 9007199254740996, 1", 2, 5) +
                                   " -- left out with its block"});
}

TEST(CommandLoop, TopLevelSignalsEndTheDeck) {
  for (const char* deck : {"N = 1\nPASSER\nN = 2", "N = 1\nBRISER\nN = 2"}) {
    Interpreter in(deck);
    ASSERT_EQ(in.run(), "ok");
    EXPECT_EQ(in.scalar("N"), 1);
  }
}

TEST(CommandLoop, StructureErrors) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"FAIRE << >>", "malformed faire: expected a loop variable"},
      {"FAIRE I 1, 2 << >>", "malformed faire: expected '=' after the FAIRE variable"},
      {"FAIRE I = 1 << >>", "malformed faire: FAIRE needs 'deb , fin' bounds"},
      {"FAIRE I = 1, 10, 0 << >>", "malformed faire: FAIRE step must be non-zero"},
      {"FAIRE I = 1, 3 X << >>", "malformed faire: unexpected tokens after the FAIRE bounds: Some(Ident(\"X\"))"},
      {"FAIRE I = 1, 3 << N = 1", "malformed control: unbalanced `<<` / `>>`"},
      {"POUR = 1 << >>", "malformed pour: expected a loop variable"},
      {"POUR I 1 << >>", "malformed pour: expected '='"},
      {"SI 1 > 0 << N = 1 >> SINON N = 2", "malformed control: expected a `<<` block"},
      {"SI 1 > 0 << N = 1 >> SINON X << N = 2 >>", "malformed control: expected a `<<` block"},
      {"SI 1 > 0 N = 1", "malformed control: expected a `<<` block"},
  };
  for (const auto& [deck, expected] : cases) EXPECT_EQ(Interpreter(deck).run(), expected) << deck;
}

TEST(CommandLoop, AMissingBlockNoLongerSwallowsCommands) {
  // Without its `<<` the SI fails instead of dropping every command up to the next block.
  const std::string deck = "SI 2 > 1\nNOEUD 1 0 0 0\nNOEUD 2 1 0 0\nFAIRE I = 1, 2 << >>";
  EXPECT_EQ(error_of(deck), "parse error: line 1: malformed control: expected a `<<` block");
  EXPECT_EQ(error_of("POUR I = 1, 2\nNOEUD 1 0 0 0\nSI 1 > 0 << >>"),
            "parse error: line 1: malformed control: expected a `<<` block");
  // Leftovers on the header's own line keep their meaning: ignored by SI, refused by FAIRE.
  Interpreter si("SI 2 > 1 junk << N = 1 >>");
  ASSERT_EQ(si.run(), "ok");
  EXPECT_EQ(si.scalar("N"), 1);
}

TEST(CommandLoop, RunawayDecksAreCapped) {
  std::string nested;
  for (int k = 0; k < 201; ++k) nested += "SI 1 > 0 <<\n";
  std::string deeply = nested;
  for (int k = 0; k < 201; ++k) deeply += ">>\n";
  EXPECT_EQ(Interpreter(deeply).run(), "malformed control: blocks nested deeper than 200");
  std::string allowed;
  for (int k = 0; k < 200; ++k) allowed += "SI 1 > 0 <<\n";
  allowed += "N = 1 ";
  for (int k = 0; k < 200; ++k) allowed += ">>\n";
  EXPECT_EQ(Interpreter(allowed).run(), "ok");

  EXPECT_EQ(Interpreter("FAIRE I=1,1E15 << >>").run(),
            "malformed faire: FAIRE runs 1000000000000000 times, more than the limit 10000000");
  EXPECT_EQ(Interpreter("FAIRE I=1,1E308,1E-300 << >>").run(),
            "malformed faire: FAIRE runs inf times, more than the limit 10000000");
  EXPECT_EQ(Interpreter("FAIRE I=1,1E7 << FAIRE J=1,1E7 << N = 1 >> >>").run(),
            "malformed control: the deck exceeds 50000000 interpreter steps (a runaway loop or list)");
}

TEST(CommandLoop, BudgetCountsCommandsListValuesAndRecords) {
  brq_st1::Limits small;
  small.work_budget = 100;
  const std::string exceeded = "malformed control: the deck exceeds 100 interpreter steps (a runaway loop or list)";
  EXPECT_EQ(Interpreter("FAIRE I = 1, 60 << N = 1 >>", small).run(), exceeded);  // 60 passes + 60 commands
  EXPECT_EQ(Interpreter("FAIRE I = 1, 45 << N = 1 >>", small).run(), "ok");
  EXPECT_EQ(Interpreter("L = 1 A 200", small).run(), exceeded);
  EXPECT_EQ(Interpreter("GENER 200 NOEUD X 0 1", small).run(), exceeded);
  EXPECT_EQ(Interpreter("DIM T(200)", small).run(), exceeded);
  EXPECT_EQ(Interpreter("FAIRE I = 1, 1E6 << >>", small).run(), exceeded);  // empty bodies still cost a pass
  // Structures that dispatch nothing cost a unit each: 40 passes over two skipped blocks.
  EXPECT_EQ(Interpreter("FAIRE I = 1, 40 << SI 0 > 1 << >> ; SI 0 > 1 << >> >>", small).run(), exceeded);
  EXPECT_EQ(Interpreter("FAIRE I = 1, 40 << FAIRE J = 1, 0 << >> ; POUR K = 1 A 0 PAS -1 << >> >>", small).run(), exceeded);
  EXPECT_EQ(Interpreter("FAIRE I = 1, 30 << SI 0 > 1 << >> ; SI 0 > 1 << >> >>", small).run(), "ok");
  // A loop past 2^53 judges each of its values before its first pass, and pays for it on each start.
  EXPECT_EQ(Interpreter("FAIRE I = 1, 30 << FAIRE J = 9007199254740992, 9007199254741000, 2 << BRISER >> >>", small)
                .run(),
            exceeded);
  EXPECT_EQ(Interpreter("FAIRE I = 1, 30 << FAIRE J = 1, 5 << BRISER >> >>", small).run(), "ok");
}

}  // namespace

namespace {

TEST(CommandLoop, BlockLocators) {
  const auto fe = brq_st1::driver::front_end("A << B << C >> >> D >>", ".", brq_st1::driver::St1Par{});
  const auto t = fe->toks();
  EXPECT_EQ(brq_st1::builder::find_block_open(t, t.size(), 0), 1u);
  EXPECT_EQ(brq_st1::builder::matching_close(t, t.size(), 1), 6u);
  EXPECT_EQ(brq_st1::builder::matching_close(t, t.size(), 3), 5u);
  try {
    brq_st1::builder::find_block_open(t, t.size(), 2 + 1 + 4);
    ADD_FAILURE();
  } catch (const brq_st1::builder::BuildError& e) {
    EXPECT_STREQ(e.what(), "malformed control: expected a `<<` block");
  }
  EXPECT_TRUE(brq_st1::builder::ends_geometry_block("noeud"));
  EXPECT_TRUE(brq_st1::builder::ends_geometry_block("exposition"));
  EXPECT_FALSE(brq_st1::builder::ends_geometry_block("spectre"));
  EXPECT_FALSE(brq_st1::builder::ends_geometry_block(""));
}

}  // namespace

namespace {

// Commands on a large model must not copy its id list each time: 100,000 rows over 100,000 nodes
// would be 1e10 copies if they did (minutes). The bound in CPU seconds leaves room for a sanitizer
// build.
TEST(CommandLoop, RowsDoNotRescanTheModel) {
  std::string deck = "GENER 100001 NOEUD X 0 1\nGENER 100000 BARRE DE 1 1 A 2 1\n";
  for (int k = 1; k <= 100000; ++k) deck += "NOEUD " + std::to_string(k) + " 1 2 3\nBETA " + std::to_string(k) + " 1\nN = " + std::to_string(k) + "\n";
  const brq_testing::CpuStopwatch cpu;
  ASSERT_EQ(brq_st1::testing::error_of(deck), "no error");
  EXPECT_LT(cpu.seconds(), 30.0);
}

}  // namespace

namespace {

// A block that a loop pass skips (a false SI, a FAIRE of no pass) is located once, not on every
// pass: 200,000 passes over a skipped block of 100,000 tokens would visit 2e10 tokens.
TEST(CommandLoop, SkippedBlocksAreNotRescannedOnEveryPass) {
  std::string block;
  for (int k = 0; k < 20000; ++k) block += "NOEUD 1 0 0\n";
  for (const std::string& skipped : {"SI 0 > 1 <<\n" + block + ">>", "SI 1 > 0 << >> SINON <<\n" + block + ">>",
                                     "FAIRE J = 1, 0 <<\n" + block + ">>"}) {
    const brq_testing::CpuStopwatch cpu;
    EXPECT_EQ(Interpreter("FAIRE I = 1, 200000 << " + skipped + " >>").run(), "ok");
    EXPECT_LT(cpu.seconds(), 5.0) << skipped.substr(0, 24);
  }
}

}  // namespace
