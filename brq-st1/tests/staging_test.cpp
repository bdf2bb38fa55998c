#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert.hpp"

namespace {

namespace phase = brq_st1::builder::phase;
namespace phase_load = brq_st1::builder::phase_load;
using brq_st1::builder::PhasageDef;
using brq_st1::builder::PhaseEvt;
using brq_st1::builder::ResultSource;
using brq_st1::testing::convert;
using brq_st1::testing::error_of;
using brq_st1::testing::Interpreter;

constexpr bool kLenient = true;

// Two plane spans of 5 on three supports, EI = 3e5, a uniform load of 10 on both.
const std::string kTwoSpans =
    "OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\n"
    "CARA 1 A 2 SX 0.5 IZ 0.01\nCONS 1 A 2 E 3E7\nAPPUI 1 DX DY\nAPPUI 2 DY\nAPPUI 3 DY\n"
    "CHARG 1\nBARRE 1 A 2 UNI FY -10\nFIN\n";
constexpr double kQL3 = 10.0 * 125.0 / 3e5;

double scalar(const Interpreter& in, const char* name) { return in.scalar(name).value_or(std::nan("")); }

TEST(StrictStaging, PhasesOfGrowingSubModels) {
  Interpreter in(kTwoSpans +
                 "ACTIVER BARRE 1\nPHASAGE\nGET DEPLA NOEUD 1\nA = $rz\nGET DEPLA NOEUD 2\nB = $rz\nGET DEPLA NOEUD 3\n"
                 "E = $err\nACTIVER BARRE TOUT\nPHASAGE 'ignored'\nGET DEPLA NOEUD 1\nC = $rz\nETAT 1.4\n"
                 "GET DEPLA NOEUD 3\nF = $err\n");
  ASSERT_EQ(in.run(), "ok");
  EXPECT_NEAR(scalar(in, "A"), -kQL3 / 24, 1e-10);
  EXPECT_NEAR(scalar(in, "B"), kQL3 / 24, 1e-10);
  EXPECT_EQ(scalar(in, "E"), 1.0);
  EXPECT_NEAR(scalar(in, "C"), -kQL3 / 48, 1e-10);
  EXPECT_EQ(scalar(in, "F"), 1.0);
  EXPECT_EQ(in.b.phase_results.size(), 2u);
  EXPECT_EQ(in.b.result_source.kind, ResultSource::Kind::Phase);
  EXPECT_EQ(in.b.result_source.phase, 0u);
  // ETAT 1.6 selects the second phase; EXEC CHARG goes back to the static results.
  Interpreter again(kTwoSpans + "ACTIVER BARRE 1\nPHASAGE\nPHASAGE\nETAT 1.6\n");
  ASSERT_EQ(again.run(), "ok");
  EXPECT_EQ(again.b.result_source.phase, 1u);
}

TEST(StrictStaging, WithoutActiverAPhaseIsTheStaticSolve) {
  Interpreter in(kTwoSpans + "PHASAGE\nEXEC CHARG\n");
  ASSERT_EQ(in.run(), "ok");
  ASSERT_TRUE(in.b.static_results);
  EXPECT_EQ(in.b.phase_results.at(0).cases, in.b.static_results->cases);
  EXPECT_EQ(in.b.result_source.kind, ResultSource::Kind::Static);
}

TEST(StrictStaging, ActiveSetsSupportsAndErrors) {
  const auto c = convert(kTwoSpans + "ACTIVER BARRE 3,1,3\nDESACTIVER BARRE 1\nDESACTIVER BARRE 9\nACTIVER APPUI TOUT\n"
                                     "DESACTIVER APPUI 2\n");
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->active_bars, std::vector<std::int64_t>{3});
  EXPECT_EQ(c.deck->active_supports, (std::vector<std::int64_t>{1, 3}));

  // Only the support at node 1 kept under bar 1: a cantilever-free span that cannot stand.
  EXPECT_NE(error_of(kTwoSpans + "ACTIVER BARRE 1\nACTIVER APPUI 1\nPHASAGE").find("malformed phasage: "),
            std::string::npos);
  const std::string head = "parse error: line 15: ";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"DESACTIVER BARRE 1\nPHASAGE", "parse error: line 16: malformed phasage: "},
      {"ETAT 1", head + "malformed etat: phase 1 out of range (1..=0)"},
      {"PHASAGE\nPHASAGE\nETAT 3", "parse error: line 17: malformed etat: phase 3 out of range (1..=2)"},
      {"PHASAGE\nETAT 0", "parse error: line 16: malformed etat: phase 0 out of range (1..=1)"},
      {"ACTIVER 3", head + "malformed activer: expected BARRE or APPUI"},
      {"DESACTIVER NOEUD 1", head + "malformed activer: unknown entity noeud (expected BARRE/APPUI)"},
  };
  for (const auto& [commands, message] : cases)
    EXPECT_EQ(error_of(kTwoSpans + commands).rfind(message, 0), 0u) << commands << ": " << error_of(kTwoSpans + commands);
  Interpreter seen(kTwoSpans + "ACTIVER FOO\n");
  EXPECT_NE(seen.run(), "ok");
  EXPECT_TRUE(seen.b.activer_seen);
}

TEST(LenientStaging, CommandsLeaveOneNote) {
  const auto c = convert(kTwoSpans + "ACTIVER BARRE 1\nETAT 2\nPHASAGE\nDESACTIVER\n", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  ASSERT_EQ(c.deck->notes.size(), 1u);
  EXPECT_EQ(c.deck->notes[0].rfind("PHASAGE / ETAT / ACTIVER (construction phasing) deferred", 0), 0u);
  EXPECT_TRUE(c.deck->active_bars.empty());
}

TEST(LenientStaging, BlocksBecomeEvents) {
  const std::string bars = "GENER 6 NOEUD X 0 1\nGENER 5 BARRE DE 1 1 A 2 1\nCABLE 1\nFIN\nCABLE 2\nFIN\n";
  struct Case {
    std::string block;
    std::vector<PhasageDef> expected;
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases{
      {"PHASAGE 3 'Launch'\nDATE 28\nACTIVER BARRE 1 A 4\nCHARG\nNOEUD 5 FZ -100\nBARRE 1,2 UNI FZ -10\nFIN\n"
       "ETAT S1\nFIN",
       {{{phase::Date{28}, phase::ActiverBarres{{1, 2, 3, 4}},
          phase::Charg{{phase_load::Noeud{5, 0, 0, -100, 0, 0, 0}, phase_load::Barre{0, 0, -10, {1, 2}}}},
          phase::Etat{"S1"}},
         "Launch",
         3}},
       {}},
      {"PHASAGE 2.5 7\nETAT 2.5\nETAT 'x'\nETAT\nTENDRE CABLES TOUT\nTENDRE_BANC 2\nRELACHER_BANC 1\n"
       "ACTIVER APPUI 3\nACTIVER\nACTIVER NOEUD 1\nACTIVER BARRE TOUT AGE 3\nDESACTIVER BARRE 2\nFIN",
       {{{phase::Etat{"3"}, phase::Tendre{{1, 2}, false}, phase::Tendre{{2}, true}, phase::Relacher{{1}},
          phase::ActiverAppuis{}, phase::ActiverBarres{{1, 2, 3, 4, 5}}},
         std::nullopt,
         3}},
       {"ACTIVER BARRE ... AGE (per-bar activation age) not lowered",
        "PHASAGE verb 'DESACTIVER' not lowered -- the converter handles"}},
      // Rows that a uniform bar load cannot hold are dropped, not changed into one.
      {"PHASAGE 1\nCHARG\nBARRE 1 LIN FZ 1 2\nBARRE 1 CON 0.5 FZ -10\nBARRE 2 UNI FZ -1 LOC\nBARRE 1 CONC 3\n"
       "BARRE TOUT FX 2 FY 1 FX 3\nTEMP 1 10\n3\nFIN\nFIN",
       {{{phase::Charg{{phase_load::Barre{3, 1, 0, {1, 2, 3, 4, 5}}}}}, std::nullopt, 1}},
       {"PHASAGE inner CHARG: a non-UNI bar load (LIN/CONC/...) was dropped",
        "PHASAGE inner CHARG: an unrecognized load row was dropped"}},
      // The deck ends in an inner CHARG: its rows close with it.
      {"PHASAGE 4\nDATE 1\nCHARG\nNOEUD 2 FX 5", {{{phase::Date{1}, phase::Charg{{phase_load::Noeud{2, 5}}}}, std::nullopt, 4}}, {}},
      {"PHASAGE 5\nDATE 1", {{{phase::Date{1}}, std::nullopt, 5}}, {}},
  };
  for (const auto& [block, expected, notes] : cases) {
    const auto c = convert(bars + block, kLenient);
    ASSERT_TRUE(c.deck) << block << ": " << c.error;
    EXPECT_EQ(c.deck->phasage_defs, expected) << block;
    ASSERT_EQ(c.deck->notes.size(), notes.size()) << block;
    for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(c.deck->notes[i].rfind(notes[i], 0), 0u) << c.deck->notes[i];
  }
  EXPECT_EQ(error_of("PHASAGE 1\nDATE\n", kLenient),
            "parse error: line 2: malformed value: expected a numeric value but the command ended early");
}

}  // namespace
