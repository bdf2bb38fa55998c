/*
 * Tests the section emitters that turn a parsed deck into Python script text: traffic surcharge
 * placements, ENV/COMB envelopes and combinations, and buckling and modal analyses. Each test
 * converts deck text leniently into a Deck and passes it, with a ScriptNames table, to one emit_*
 * function that appends to a string. The whole output is then compared with the expected text.
 * names_after_solve supplies the names as they stand after the static solve. Tests that build
 * ScriptNames themselves bind or skip "res" to control whether the emitters may refer to solved
 * results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert.hpp"

namespace {

using namespace brq_st1::emit;
using brq_st1::builder::Deck;
using brq_st1::testing::convert;

// Passed as convert's second argument to take the lenient path, where unsupported commands become
// deck notes instead of parse errors.
constexpr bool kLenient = true;

// EXPECT_TRUE rather than ASSERT_TRUE, so a failed conversion records the converter's error and
// returns an empty Deck. The loop keeps going and the output comparison shows the mismatch as
// well.
Deck lenient_deck(const std::string& text) {
  auto c = convert(text, kLenient);
  EXPECT_TRUE(c.deck) << c.error;
  return c.deck ? *c.deck : Deck{};
}

// Starts with a newline so the section stands apart from earlier script text. Every case that
// emits anything starts with it; a deck without TABLIER gets neither it nor anything else.
const std::string kSurchHeader =
    "\n# ===== EXEC SURCH -- traffic moving-load influence-line analysis (manual ch.7) =====\n";
// Expected just before the traffic_results setup in every case that reaches it, including those
// whose placements are later skipped with a note.
const std::string kLm1Note =
    "# NOTE: the deck's LM1/Bc/Bt/Mc120/AL/LM3 surcharge cases are represented by the EN 1991-2 LM1 governing "
    "worst-placement on each support's reaction influence line; reproduce a specific model with Carriageway.lm3(...) / "
    "InfluenceLine.worst_placement(...) as needed.\n";

// Builds the expected block for one supported node. It computes the reaction influence line at
// that node, loaded on the same component comp over _tload_nodes, then the LM1 worst placement on
// _cw for traffic class cls. The result is stored under the node id, recorded in __brq_solves__
// and printed. Example: placement(1, 1, 2) yields il_r1 with load_comp=1 and comp=1, then gp_r1 =
// il_r1.lm1_worst_placement(_cw, 2).
std::string placement(int node, int comp, int cls) {
  const auto n = std::to_string(node);
  const auto c = std::to_string(comp);
  return "il_r" + n + " = _deck_ids(lambda: m.influence_line(\"reaction\", load_nodes=_tload_nodes, load_comp=" + c +
         ", node=nodes[" + n + "], comp=" + c + "))\ngp_r" + n + " = il_r" + n + ".lm1_worst_placement(_cw, " + std::to_string(cls) +
         ")\ntraffic_results[" + n + "] = gp_r" + n + "\n__brq_solves__.append((\"traffic\", gp_r" + n +
         "))\nprint(\"SURCH LM1 reaction worst-placement at node " + n + ": max=%g min=%g\" % (gp_r" + n + ".max, gp_r" +
         n + ".min))\n";
}

// Placements run over the carried bars' end nodes sorted by X; a deck that gives the influence
// line no length, or a carriageway narrower than one lane, gets a note per support instead.
TEST(EmitSurch, Sections) {
  // Plane span with nodes at x = 0, 5 and 10 and bars 1–2 and 2–3. It has no support or TABLIER of
  // its own, so alone it emits nothing, as the final check shows.
  const std::string span = "OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\n";
  // Spatial model: nodes 2 and 1 lie at x = 0, node 5 at x = 10, and nodes 4 and 3 at x = 20. Bars
  // 1 and 2 run 4–5–2 along y = 0 and bar 3 runs 3–1 along y = 3. In the expected _tload_nodes
  // order, ties at equal X come out as 2 before 1 and 4 before 3. The DZ supports give reaction
  // component 2 here, where the plane DY support uses component 1.
  const std::string two_girders =  // numbered right to left, two nodes at each end
      "NOEUD 4 20 0 0\nNOEUD 3 20 3 0\nNOEUD 2 0 0 0\nNOEUD 1 0 3 0\nNOEUD 5 10 0 0\nBARRE 1 4 5\nBARRE 2 5 2\n"
      "BARRE 3 3 1\nAPPUI 2 DZ\nAPPUI 4 DZ\n";
  // Shared middle of the per-support skip notes, which read "# NOTE: SURCH <support node>"
  // followed by this text and a reason.
  const std::string skip = " reaction placement skipped: ";
  // A TABLIER with no BARRE list carries every bar of the model. The carriageway's third argument
  // is the bridge class, defaulting to 1. The placement class is the traffic class, also
  // defaulting to 1; TRAFIC 6 passes through unchanged, while out-of-range classes fall back with
  // a note. Missing-bar notes come before kLm1Note. A deck whose listed bars are all missing ends
  // with the no-carried-bars note.
  const std::vector<std::pair<std::string, std::string>> cases{
      {span + "APPUI 1 DX DY\nTABLIER\nBARRE 1\nFIN",
       kSurchHeader +
           "# NOTE: TABLIER carriageway width is not determinable from the block (no ZONE_TRANS strips) -- traffic "
           "surcharge not lowered; build the carriageway explicitly with m.add_carriageway(bars, width, class) + "
           "InfluenceLine.lm1_worst_placement(...).\n"},
      {span + "TABLIER\nZONE_TRANS\n1 LARG 3.5\nFIN",
       kSurchHeader +
           "# NOTE: TABLIER carriageway present but the deck has no carried bars / no support to observe a reaction "
           "influence line -- no traffic placement emitted.\n"},
      // Two supports on node 3 observe it once; bridge class 5 and traffic class 3 fall back.
      {span + "APPUI 1 DX DY\nAPPUI 3 DY\nAPPUI 3 DX\nTABLIER\nZONE_TRANS\n1 LARG 3.5\nCLASSE 5\nCLASSE TRAFIC 3\nFIN",
       kSurchHeader + kLm1Note + "# NOTE: TABLIER bridge class 5 is out of the Fasc.61 1..3 range -- using class 1.\n" +
           "# NOTE: TABLIER traffic class 3 has no built-in EN LM1 alphas -- using class 2.\n" +
           "traffic_results = {}\n_cw = m.add_carriageway([bars[1], bars[2]], 3.5, 1)\n" +
           "_tload_nodes = [nodes[1], nodes[2], nodes[3]]\n" + placement(1, 1, 2) + placement(3, 1, 2)},
      {"OPTION SPATIALE\n" + two_girders + "TABLIER\nZONE_TRANS\n1 LARG 3.5\nCLASSE TRAFIC 6\nFIN",
       kSurchHeader + kLm1Note + "traffic_results = {}\n_cw = m.add_carriageway([bars[1], bars[2], bars[3]], 3.5, 1)\n" +
           "_tload_nodes = [nodes[2], nodes[1], nodes[5], nodes[4], nodes[3]]\n" + placement(2, 2, 6) +
           placement(4, 2, 6)},
      // Only the carried bars load the line: bar 3 stays off it.
      {"OPTION SPATIALE\n" + two_girders + "TABLIER\nBARRE 1,2\nZONE_TRANS\n1 LARG 3.5\nFIN",
       kSurchHeader + kLm1Note + "traffic_results = {}\n_cw = m.add_carriageway([bars[1], bars[2]], 3.5, 1)\n" +
           "_tload_nodes = [nodes[2], nodes[5], nodes[4]]\n" + placement(2, 2, 1) + placement(4, 2, 1)},
      // A bar the model lacks is left off, so the script does not stop at the carriageway.
      {span + "APPUI 1 DX DY\nTABLIER\nBARRE 99,2\nZONE_TRANS\n1 LARG 3.5\nFIN",
       kSurchHeader + "# NOTE: TABLIER names bar(s) [99] that the model does not have -- left off the carriageway.\n" +
           kLm1Note + "traffic_results = {}\n_cw = m.add_carriageway([bars[2]], 3.5, 1)\n" +
           "_tload_nodes = [nodes[2], nodes[3]]\n" + placement(1, 1, 1)},
      {span + "APPUI 1 DX DY\nTABLIER\nBARRE 99\nZONE_TRANS\n1 LARG 3.5\nFIN",
       kSurchHeader + "# NOTE: TABLIER names bar(s) [99] that the model does not have -- left off the carriageway.\n" +
           "# NOTE: TABLIER carriageway present but the deck has no carried bars / no support to observe a reaction "
           "influence line -- no traffic placement emitted.\n"},
      // A deck along Y.
      {"OPTION SPATIALE\nNOEUD 1 0 0 0\nNOEUD 2 0 5 0\nBARRE 1 1 2\nAPPUI 1 DZ\nAPPUI 2 DZ\nTABLIER\nZONE_TRANS\n"
       "1 LARG 3.5\nFIN",
       kSurchHeader + kLm1Note + "traffic_results = {}\n_cw = m.add_carriageway([bars[1]], 3.5, 1)\n" +
           "_tload_nodes = [nodes[1], nodes[2]]\n# NOTE: SURCH 1" + skip +
           "the carried bars' end nodes span no length along X, so no influence line runs along the deck.\n"
           "# NOTE: SURCH 2" + skip +
           "the carried bars' end nodes span no length along X, so no influence line runs along the deck.\n"},
      {span + "APPUI 1 DX DY\nTABLIER\nZONE_TRANS\n1 LARG 2.5\nFIN",
       kSurchHeader + kLm1Note + "traffic_results = {}\n_cw = m.add_carriageway([bars[1], bars[2]], 2.5, 1)\n" +
           "_tload_nodes = [nodes[1], nodes[2], nodes[3]]\n# NOTE: SURCH 1" + skip +
           "the carriageway is 2.5 m wide, narrower than the 3 m of one LM1 lane.\n"},
  };
  // Each case gets a fresh ScriptNames and a fresh output string, so nothing one case binds or
  // writes reaches the next.
  for (const auto& [text, expected] : cases) {
    std::string out;
    auto names = brq_st1::testing::names_after_solve();
    emit_surch(out, lenient_deck(text), names);
    EXPECT_EQ(out, expected) << text;
  }
  // Without a TABLIER block, emit_surch writes nothing at all, not even the header.
  std::string none;
  auto names = brq_st1::testing::names_after_solve();
  emit_surch(none, lenient_deck(span), names);
  EXPECT_EQ(none, "");
}

const std::string kEnvHeader = "\n# ===== ENV / COMB post-solve combinations & envelopes (manual s.13) =====\n";
// Three empty load cases with ids 1 to 3. ENV terms name them by id, while the emitted tuples use
// zero-based positions, so CHARG 1 becomes 0 and CHARG 3 becomes 2.
const std::string kThreeCases =
    "OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nBARRE 1 1 2\nCHARG 1\nFIN\nCHARG 2\nFIN\nCHARG 3\nFIN\n";

TEST(EmitEnv, EnvelopesCombinationsAndCorners) {
  // A term with two factors is variable; a term with one factor, or none (meaning 1), is fixed. In
  // the ENV 3 case, terms 1,2 (1.35/1) and 1 (1.5/0) make three variable entries, which gives 2^3
  // = 8 corners. The first variable entry toggles fastest: corner 1 swaps only its 1.35 for 1, and
  // corners 4 to 7 carry 0 for the last entry. With nine variable entries (512 corners) the
  // emitter writes a note instead.
  const std::vector<std::pair<std::string, std::string>> cases{
      // f1 != f2 gives two sources, f1 == f2 one.
      {"ENV 1 'a'\nCHARG 1 1.35 1\nCHARG 2\nFIN",
       "# ENV 1 ('a') -- envelope of load cases\n"
       "env_results[1] = res.envelope([[(0, 1.35)], [(0, 1)], [(1, 1)]])\n"
       "print(\"ENV 1 ('a') defined (min,max over 3 sources)\")\n"},
      {"ENV 8 COMB 'ELS'\nCHARG 1,3 1.35\nFIN",
       "# ENV COMB 8 ('ELS') -- linear combination\n"
       "env_results[8] = res.combine([(0, 1.35), (2, 1.35)])\n"
       "print(\"COMB 8 ('ELS') defined (1 case)\")\n"},
      // 3 variable entries and a fixed one: corner 0 takes every f1, corner 7 every f2.
      {"ENV 3 COMB 'c'\nCHARG 3 1\nCHARG 1,2 1.35 1\nCHARG 1 1.5 0\nFIN",
       "# ENV COMB 3 ('c') -- factored combination: per-component min/max over 8 corners\n"
       "env_results[3] = res.envelope([[(2, 1), (0, 1.35), (1, 1.35), (0, 1.5)], [(2, 1), (0, 1), (1, 1.35), (0, 1.5)], "
       "[(2, 1), (0, 1.35), (1, 1), (0, 1.5)], [(2, 1), (0, 1), (1, 1), (0, 1.5)], [(2, 1), (0, 1.35), (1, 1.35), (0, 0)], "
       "[(2, 1), (0, 1), (1, 1.35), (0, 0)], [(2, 1), (0, 1.35), (1, 1), (0, 0)], [(2, 1), (0, 1), (1, 1), (0, 0)]])\n"
       "print(\"ENV COMB 3 ('c') defined (min,max over 8 corners)\")\n"},
      {"ENV 6 COMB\nCHARG 1,2,3,1,2,3,1,2,3 1.35 1\nFIN",
       "# NOTE: ENV COMB 6 ('') has 9 favourable/unfavourable factored sources (2^9 corners) -- too many to emit; build "
       "it with the engine `Envelope` API instead.\n"},
      // The skip reasons.
      {"ENV 4\nCHARG 1\nCHARG 12\nFIN",
       "# NOTE: ENV 4 ('') references CHARG 12, which is not a solved load case -- skipped.\n"},
      {"ENV 5\nCHARG 1\nSURCH 1\nFIN",
       "# NOTE: ENV 5 ('') references an upstream SURCH (traffic) result -- the converter does not build that source "
       "(only CHARG load cases are solved); add it via the brasquel traffic/phasing/spectrum API -- skipped.\n"},
      {"ENV 7\nFIN", "# NOTE: ENV 7 ('') has no resolvable source terms -- skipped.\n"},
      // Deck names stay text: escaped inside the print's literal, one line in the comments.
      {"ENV 9 'x\") ; import os #'\nCHARG 2\nFIN",
       "# ENV 9 ('x\\\") ; import os #') -- envelope of load cases\n"
       "env_results[9] = res.envelope([[(1, 1)]])\n"
       "print(\"ENV 9 ('x\\\") ; import os #') defined (min,max over 1 sources)\")\n"},
      {"ENV 9 COMB 'a\\'\nCHARG 12\nFIN",
       "# NOTE: ENV COMB 9 ('a\\\\') references CHARG 12, which is not a solved load case -- skipped.\n"},
  };
  // Every case is prefixed with kThreeCases so that positions 0 to 2 exist. Binding "res" lets the
  // emitter refer to the static result, and each output starts with the header and env_results =
  // {}.
  for (const auto& [env, expected] : cases) {
    const auto deck = lenient_deck(kThreeCases + env);
    std::string out;
    ScriptNames names;
    names.bind("res");
    emit_env(out, deck, deck.model, names);
    EXPECT_EQ(out, kEnvHeader + "env_results = {}\n" + expected) << env;
  }
  // With "res" skipped, the header is followed by a single note; env_results is never set up and
  // no ENV is looked at.
  const auto bare = lenient_deck("ENV 1\nCHARG 1\nFIN");
  std::string out;
  ScriptNames unsolved;
  unsolved.skip("res", "the static solve");
  emit_env(out, bare, bare.model, unsolved);
  EXPECT_EQ(out, kEnvHeader + "# NOTE: the deck solved no load cases (`res`), so no ENV/COMB can be evaluated.\n");
}

// Positions count in the model the script solves: a fire case keeps one load case, so a term on
// another case has no solved case behind it.
TEST(EmitEnv, PositionsCountInTheSolvedModel) {
  // INCENDIE 4 with FEU 1 CHARG 2 leaves only load case 2 in the solved model, at position 0. ENV
  // 1 is therefore skipped entirely, even though its CHARG 2 term would resolve. ENV 2 maps CHARG
  // 2 to (0, 1.35).
  const auto script = brq_st1::testing::script_of(
      kThreeCases + "FEU 1\nTEMP 900 DUREE 60\nFIN\nINCENDIE 4\nFEU 1 CHARG 2\nFIN\nENV 1\nCHARG 2\nCHARG 1\nFIN\n"
                    "ENV 2\nCHARG 2 1.35\nFIN",
      kLenient);
  EXPECT_NE(script.find("env_results = {}\n# NOTE: ENV 1 ('') references CHARG 1, which is not a solved load case -- "
                        "skipped.\n# ENV 2 ('') -- envelope of load cases\nenv_results[2] = res.envelope([[(0, 1.35)]])\n"),
            std::string::npos)
      << script;
}

// The results each section prints pass through the script's _finite, which names the EXEC
// line; the first section that needs it defines it.
TEST(EmitAnalyses, BucklingAndModal) {
  // The text that defines _finite, produced once into a scratch string with fresh names. It must
  // appear in the expected output exactly once, just before the first section that calls _finite.
  std::string helper;
  ScriptNames helper_names;
  finite_result(helper, helper_names, "0", "");
  const std::string flamb = "\n# EXEC FLAMBEMENT -- linear buckling (manual ch.11): critical load multiplier(s) lambda\n";
  // Expected EXEC MODE section. before_guard is where the _finite definition goes when MODE is the
  // first user. line is the deck line of EXEC MODE: kThreeCases takes 10 lines and the CONS line
  // makes 11, so FLAMBEMENT sits on 12 and MODE on 13.
  const auto mode = [](const std::string& before_guard, int line) {
    return "\n# EXEC MODE -- modal analysis (manual ch.10): [K]phi = omega^2 [M]phi, consistent mass from rho\n"
           "modal = _deck_ids(m.modal_analysis)\n" +
           before_guard +
           "_finite(modal.frequencies() + modal.periods(), \"EXEC MODE on line " + std::to_string(line) +
           "\")\n"
           "__brq_solves__.append((\"modal\", modal))\n";
  };
  // FLAMBEMENT 3 VAR CHARG 2 calls buckling_loads(1), the position of case 2, and prints lam[:3];
  // MODE 5 prints the first five values. CTE CHARG 2 VAR CHARG 1 gives positions (1, 0) to the
  // two-state call, and the helper falls between _buckles and lam1. A MODE without a count prints
  // full lists. An empty line emits nothing from either emitter.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"EXEC FLAMBEMENT 3 VAR CHARG 2\nEXEC MODE 5",
       flamb + helper + "lam = _finite(_deck_ids(lambda: m.buckling_loads(1)), \"EXEC FLAMBEMENT on line 12\")\n" +
           "print(\"buckling lambda (ascending):\", lam[:3])\n" +
           "print(\"critical buckling factor lambda_1 =\", lam[0] if lam else None)\n" + mode("", 13) +
           "print(\"modal frequencies (Hz):\", modal.frequencies()[:5])\nprint(\"modal periods (s):\", modal.periods()[:5])\n"},
      {"EXEC FLAMBEMENT CTE CHARG 2 VAR CHARG 1\nEXEC MODE",
       flamb + "_buckles = _deck_ids(lambda: m.buckling_modes_two_state(1, 0))\n" + helper +
           "lam1 = _finite(_deck_ids(lambda: m.buckling_lambda_bisection(0, cte_case=1, lambda_max=1e300)), \"EXEC FLAMBEMENT on line 12\") "
           "if "
           "_buckles else None\n" +
           "print(\"critical buckling factor lambda_1 =\", lam1) if _buckles else print(\"no buckling load: the variable "
           "load is in tension over the constant load\")\n" +
           mode("", 13) +
           "print(\"modal frequencies (Hz):\", modal.frequencies())\nprint(\"modal periods (s):\", modal.periods())\n"},
      {"EXEC MODE", mode(helper, 12) + "print(\"modal frequencies (Hz):\", modal.frequencies())\n"
                                   "print(\"modal periods (s):\", modal.periods())\n"},
      {"", ""},
  };
  // A material with density RO 1, so the model has mass and the modal section is emitted.
  const std::string massive = "CONS 1 E 1 RO 1\n";
  // Both emitters share out and names, so MODE sees the _finite that FLAMBEMENT already defined
  // and does not write it again.
  for (const auto& [exec, expected] : cases) {
    const auto deck = lenient_deck(kThreeCases + massive + exec);
    std::string out;
    auto names = brq_st1::testing::names_after_solve();
    emit_flambement(out, deck, deck.model, names);
    emit_mode(out, deck, names);
    EXPECT_EQ(out, expected) << exec;
  }
  // Without a density there is no mass: the modal call is left out with a note.
  for (const std::string material : {"", "CONS 1 E 1\n", "CONS 1 E 1 RO 0\n"}) {
    std::string out;
    ScriptNames names;
    // No material, a material without RO, and RO 0 each give the same note. No _finite definition
    // and no modal call follow.
    emit_mode(out, lenient_deck(kThreeCases + material + "EXEC MODE 2"), names);
    EXPECT_EQ(out, "\n# EXEC MODE -- modal analysis (manual ch.10): [K]phi = omega^2 [M]phi, consistent mass from rho\n"
                   "# NOTE: EXEC MODE -- no material of the model has a mass density (RO), so there is no mass to "
                   "vibrate -- modal analysis not run; give the materials RO to run m.modal_analysis().\n")
        << material;
  }
}

}  // namespace
