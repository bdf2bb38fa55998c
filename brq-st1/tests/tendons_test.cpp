#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "convert.hpp"
#include "brq_st1/emit.hpp"
#include "deck_tokens.hpp"
#include "brq_testing/cpu_clock.hpp"

namespace {

using brq_st1::builder::CableDef;
using brq_st1::builder::PrecDef;
using brq_st1::testing::convert;
using brq_st1::testing::error_of;
using brq_st1::testing::script_of;

constexpr bool kLenient = true;
const std::string kBars = "GENER 4 NOEUD X 0 10\nGENER 3 BARRE DE 1 1 A 2 1\n";
const std::string kGaine =
    "CABLE LG_GAINE / PAS_CABLE (sheath length / trace discretization) not lowered -- the converter emits one "
    "brasquel.Tendon per spanned bar from the passage-point trace; set the duct discretization on the brasquel tendon "
    "if needed.";

TEST(Prec, SteelsAndBondLaws) {
  using Edit = void (*)(PrecDef&);
  const std::vector<std::pair<std::string, Edit>> cases{
      {"TENSION 1400 SECTION 0.0015\nTENSION 1300", [](PrecDef& p) { p.tension = 1300, p.area = 0.0015; }},
      {"E 195000 RG 1860 R1000 2.5", [](PrecDef& p) { p.e = 195000, p.rg = 1860, p.r1000 = 2.5; }},
      {"PRETENSION BILINEAIRE LG_SCEL 0.5 0.8 COEF 2",
       [](PrecDef& p) { p.pretension = "bilineaire", p.anchor_length_first = 0.5, p.anchor_length = 0.8, p.coef = 2; }},
      {"PRETENSION LINEAIRE LG_SCEL 0.5 0.8", [](PrecDef& p) { p.pretension = "lineaire", p.anchor_length = 0.5; }},
      // After PRETENSION only COEF and LG_SCEL are read.
      {"PRETENSION PARABOL TENSION 5", [](PrecDef& p) { p.pretension = "parabol"; }},
      {"TENSION 5 PRETENSION 3 SECTION 1", [](PrecDef& p) { p.tension = 5; }},
      // A failing argument applies nothing of its line; the deck ends inside the block.
      {"TENSION 5\nTENSION 6 SECTION", nullptr},
  };
  for (const auto& [lines, edit] : cases) {
    const auto deck = "PREC 2 'T15'\n" + lines;
    if (!edit) {
      EXPECT_EQ(error_of(deck, kLenient),
                "parse error: line 3: malformed value: expected a numeric value but the command ended early");
      continue;
    }
    const auto c = convert(deck + "\nFIN", kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    PrecDef want{2, "T15"};
    edit(want);
    EXPECT_EQ(c.deck->prec_defs, std::vector<PrecDef>{want}) << lines;
  }
  const auto open = convert("PREC 2\nTENSION 5", kLenient);
  ASSERT_TRUE(open.deck) << open.error;
  EXPECT_EQ(open.deck->prec_defs.size(), 1u);
}

TEST(Cable, BarsTracesAndSubdivisions) {
  using Edit = void (*)(CableDef&);
  const std::vector<std::pair<std::string, Edit>> cases{
      {"PREC 2 SIMUL 0", [](CableDef& c) { c.prec = 2; }},
      {"PREC 2 X 1 SIMUL 3.5\nSIMUL 1", [](CableDef& c) { c.prec = 2; }},
      {"PREC 2 SIMUL 3.5", [](CableDef& c) { c.prec = 2, c.subdivisions = 4; }},
      {"BARRE TOUT", [](CableDef& c) { c.bars = {1, 2, 3}; }},
      {"BARRE 3,9.5,1", [](CableDef& c) { c.bars = {3, 10, 1}; }},
      {"X 1 Y 2\nTRACE\nX 10 Y 0.35\nY 3\nX 20 Z 1 X 25", [](CableDef& c) { c.points = {{10, 0.35, 0}, {25, 0, 1}}; }},
      {"3 4\nLG_GAINE\nAUTRE 1", [](CableDef&) {}},
  };
  for (const auto& [lines, edit] : cases) {
    const auto c = convert(kBars + "CABLE 6 'ignored'\n" + lines + "\nFIN", kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    CableDef want;
    want.number = 6;
    edit(want);
    EXPECT_EQ(c.deck->cable_defs, std::vector<CableDef>{want}) << lines;
  }
  const auto c = convert("CABLE 1\nLG_GAINE\nFIN\nCABLE 2\nPAS_CABLE 3\nTRACE\nX 0", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->notes, std::vector<std::string>{kGaine});
  ASSERT_EQ(c.deck->cable_defs.size(), 2u);
  EXPECT_EQ(c.deck->cable_defs[1].points, (std::vector<std::array<double, 3>>{{0, 0, 0}}));
  EXPECT_EQ(error_of("CABLE 1\nFIN"), "parse error: line 1: unknown command `cable`");
}

TEST(Cable, NumbersOfAStagingRow) {
  brq_st1::testing::Interpreter interp("CABLE 4\nFIN\nCABLE 2\nFIN\nCABLE 9\nBARRE 1");
  interp.b.lenient = true;
  ASSERT_EQ(interp.run(), "ok");
  // TOUT is every cable closed so far, in closing order; a list is taken as written, rounded.
  const std::vector<std::pair<std::string, std::vector<std::int64_t>>> cases{
      {"CABLES TOUT", {4, 2, 9}}, {"cable 2,3.5", {2, 4}}, {"7 A 9", {7, 8, 9}}};
  for (const auto& [row, numbers] : cases) {
    const auto fe = brq_st1::testing::tokens_of(row);
    EXPECT_EQ(interp.b.parse_cables_list(fe->toks()), numbers) << row;
  }
}

TEST(EmitTendons, EccentricitiesAlongTheBarsLocalY) {
  const std::string prec = "PREC 1\nTENSION 1000\nFIN\n";
  const std::string trace = "TRACE\nX 0 Y 0\nX 5 Y -0.5\nX 10 Y 0\nFIN\n";
  struct Case {
    std::string frame;
    std::string line;
  };
  const std::vector<Case> cases{
      // Along +X at Y = 0: the trace's ordinates.
      {"NOEUD 1 X 0 Y 0\nNOEUD 2 X 10 Y 0\nBARRE 1 1 2\n",
       "tendons[1] = [brasquel.Tendon(bars[1], 0, -0.5, 0, 1000)]\n"},
      // Toward -X the local y points down: the signs turn.
      {"NOEUD 1 X 10 Y 0\nNOEUD 2 X 0 Y 0\nBARRE 1 1 2\n",
       "tendons[1] = [brasquel.Tendon(bars[1], 0, 0.5, 0, 1000)]\n"},
      // Measured from the chord, not from Y = 0.
      {"NOEUD 1 X 0 Y 2\nNOEUD 2 X 10 Y 2\nBARRE 1 1 2\n",
       "tendons[1] = [brasquel.Tendon(bars[1], -2, -2.5, -2, 1000)]\n"},
  };
  for (const auto& [frame, line] : cases) {
    const auto script = script_of(frame + prec + "CABLE 1\nPREC 1\nBARRE 1\n" + trace, kLenient, {"plane", 128});
    EXPECT_NE(script.find("tendons = {}\n" + line + "\n"), std::string::npos) << script;
  }
  // A bar whose local y has no Y part: the traced values, with a note. A bar missing from the model:
  // no tendon (bars[7] would stop the script), with a note.
  const auto script = script_of("NOEUD 1 X 3 Y 0\nNOEUD 2 X 3 Y 10\nBARRE 1 1 2\n" + prec +
                                    "CABLE 1\nPREC 1\nBARRE 1,7\n" + trace + "CABLE 2\nBARRE 1\nFIN\n",
                                kLenient, {"plane", 128});
  EXPECT_NE(script.find("# NOTE: CABLE 1 bar 1: the trace gives no eccentricity along the bar's local y -- values as "
                        "traced.\n# NOTE: CABLE 1 names bar(s) [7] that the model does not have -- left out.\n"
                        "tendons[1] = [brasquel.Tendon(bars[1], -0.3, -0.3, -0.3, 1000)]\n"
                        "tendons[2] = [brasquel.Tendon(bars[1], 0, 0, 0, 0)]\n"),
            std::string::npos)
      << script;
}

TEST(EmitTendons, TraceFunction) {
  using brq_st1::emit::trace_y;
  const std::vector<std::array<double, 3>> points{{0, 1, 0}, {10, 3, 0}, {10, 5, 0}, {20, 5, 0}};
  const std::vector<std::pair<double, double>> cases{{-5, 1}, {0, 1}, {5, 2}, {10, 3}, {15, 5}, {25, 5}};
  for (const auto& [x, y] : cases) EXPECT_EQ(trace_y(points, x), y) << x;
  EXPECT_EQ(trace_y(points, std::nan("")), 5);  // no pair brackets it: the last y
  EXPECT_EQ(trace_y({}, 3), 0);
}

TEST(EmitTendons, TraceReadAtManyAbscissaeMatchesTheScan) {
  using Points = std::vector<std::array<double, 3>>;
  const std::vector<Points> traces{
      {},
      {{4, 2, 0}},
      {{0, 1, 0}, {10, 3, 0}, {10, 5, 0}, {20, 5, 0}},                 // a step: the first segment wins
      {{0, 0, 0}, {5, -0.5, 0}, {5 + 1e-13, 7, 0}, {10, 0, 0}},         // a segment shorter than 1e-12
      {{0, 0, 0}, {10, 1, 0}, {5, 2, 0}, {20, 3, 0}},                   // out of order: scanned
      {{0, 0, 0}, {std::nan(""), 1, 0}, {20, 3, 0}},                    // a NaN abscissa: scanned
      {{-3, 1, 0}, {-1, 2, 0}, {2, -4, 0}, {2, 6, 0}, {2, 8, 0}, {9, 0, 0}},
  };
  const std::vector<double> xs{-10, -3, -2, -1, 0, 0.5, 2, 3, 4, 5, 5 + 5e-14, 7.5, 9, 10, 15, 20, 30,
                               std::nan(""), INFINITY, -INFINITY};
  for (const Points& points : traces) {
    const brq_st1::emit::Trace trace(points);
    for (const double x : xs) {
      const double scanned = brq_st1::emit::trace_y(points, x);
      const double read = trace(x);
      EXPECT_TRUE(read == scanned || (std::isnan(read) && std::isnan(scanned))) << points.size() << " points, x " << x;
    }
  }
}

TEST(EmitTendons, ALongCableStaysLinear) {
  // 2e5 bars under one trace of 2e5 + 1 points: a scan of the trace per station would take
  // about 6e10 steps, far beyond 20 s on any CPU; the linear pass takes about a second even with
  // the machine loaded several times over.
  constexpr std::int64_t n = 200000;
  brq_st1::builder::Deck deck;
  CableDef cable;
  cable.number = 1;
  for (std::int64_t k = 0; k <= n; ++k) {
    const auto x = static_cast<double>(k);
    deck.model.nodes.push_back({k + 1, {x, 0.0, 0.0}});
    cable.points.push_back({x, k % 2 == 1 ? -0.5 : 0.0, 0.0});
    if (k == n) break;
    brq_model::Bar bar;
    bar.id = k + 1, bar.n1 = k + 1, bar.n2 = k + 2;
    deck.model.bars.push_back(bar);
    cable.bars.push_back(k + 1);
  }
  deck.cable_defs.push_back(std::move(cable));
  std::string out;
  const brq_testing::CpuStopwatch cpu;
  brq_st1::emit::emit_tendons(out, deck, deck.model);
  EXPECT_LT(cpu.seconds(), 20.0);
  EXPECT_NE(out.find("brasquel.Tendon(bars[2], -0.5, -0.25, 0, 0), brasquel.Tendon(bars[3], 0, -0.25, -0.5, 0)"),
            std::string::npos);
}

}  // namespace
