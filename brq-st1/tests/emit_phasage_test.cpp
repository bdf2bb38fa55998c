/*
 * Checks emit_phasage, which turns each PHASAGE block of a converted deck into a Python timeline.
 * The timeline holds a header, bar and support activations, dates, phase loads, states and tendon
 * events, then a solve_phasage run whose start time comes from the block. Decks are kBeam, a
 * three-bar plane beam, plus the block text, converted in lenient mode by staging_of. Expected
 * text is built from header, kAllOn and run_lines, so their wording is shared by every test; the
 * tendon test adds PREC and CABLE blocks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert.hpp"

namespace {

using namespace brq_st1::emit;
using brq_st1::builder::Deck;
namespace phase = brq_st1::builder::phase;
using brq_st1::testing::convert;

// Lenient conversion is used for every deck in this file; staging_of still fails the test when no
// deck results.
constexpr bool kLenient = true;

// Three bars whose x lengths are 0.5, 2 and 0.5, supported at both ends, and one concrete.
const std::string kBeam =
    "OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 0.5 0\nNOEUD 3 2.5 0\nNOEUD 4 3 0\nBARRE 1 1 2\nBARRE 2 2 3\nBARRE 3 3 4\n"
    "APPUI 1 DX DY\nAPPUI 4 DY\nMATERIAU 1\nFCK 30\nFIN\n";
// Activation written when a block has no ACTIVER: all three bars at once, with supports 1 and 4.
const std::string kAllOn = "tl = brasquel.Timeline()\ntl.activate(bars=[bars[1], bars[2], bars[3]], supports=[nodes[1], nodes[4]])\n";

// Run tail of a block; t0 is the start time as written, 28 when the block has no DATE.
std::string run_lines(int block, const std::string& t0) {
  return "phs = _deck_ids(lambda: m.solve_phasage(concretes[1], " + t0 + ", tl))\nphs_res = phs.results()\nphs_labels = phs.etat_labels()\n" +
         "print(\"PHASAGE " + std::to_string(block) + " solved; etats:\", phs_labels)\n";
}

// The title is passed already quoted; the default is an empty Python string.
std::string header(int block, const std::string& title = "\"\"") {
  return "# ===== PHASAGE " + std::to_string(block) + " (" + title + ") construction staging (manual ch.9) =====\n";
}

// Returns empty text when conversion fails, after the EXPECT has already failed the test.
std::string staging_of(const std::string& text) {
  const auto c = convert(text, kLenient);
  EXPECT_TRUE(c.deck) << c.error;
  std::string out;
  auto names = brq_st1::testing::names_after_solve();
  if (c.deck) emit_phasage(out, *c.deck, names);
  return out;
}

TEST(EmitPhasage, ClockLoadsAndStates) {
  // Traced: in PHASAGE 1, DATE 0 gives start 1 with no tl.date, 7 and 28 become tl.date calls, and
  // 3 is skipped. UNI on BARRE 1 A 3 expands to bars 1, 2 and 3. Each CHARG becomes ld_0, ld_1,
  // numbering again from ld_0 in PHASAGE 2, whose first DATE 14 is the start.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", ""},
      // No event: every bar and support at once, the run starting at 28.
      {"PHASAGE 3\nFIN", header(3) + kAllOn + run_lines(3, "28") + "\n"},
      // DATE 0 starts the clock at 1; DATE 3 comes after 7 and is skipped with a note.
      {"PHASAGE 1 'a\"b\\'\nDATE 0\nDATE 7\nDATE 3\nDATE 28\nCHARG\nNOEUD 3 FZ -10\nNOEUD 3\nBARRE 1 A 3 UNI FY -2\nFIN\n"
       "CHARG\nNOEUD 2 FY 1 MZ 3\nFIN\nFIN\nPHASAGE 2\nDATE 14\nCHARG\nNOEUD 2 FX 1\nFIN\nETAT 3\nFIN",
       header(1, "\"a\\\"b\\\\\"") + kAllOn +
           "tl.date(7)\n# NOTE: PHASAGE 1 DATE 3 is not after the clock (7) -- skipped.\ntl.date(28)\n"
           "ld_0 = brasquel.PhaseLoads()\nld_0.nodal_force(nodes[3], fz=-10)\nld_0.nodal_force(nodes[3])\n"
           "ld_0.bar_uniform(bars[1], wy=-2)\nld_0.bar_uniform(bars[2], wy=-2)\nld_0.bar_uniform(bars[3], wy=-2)\n"
           "tl.charg(ld_0)\nld_1 = brasquel.PhaseLoads()\nld_1.nodal_force(nodes[2], fy=1, mz=3)\ntl.charg(ld_1)\n" +
           run_lines(1, "1") + "\n" + header(2) + kAllOn +
           "ld_0 = brasquel.PhaseLoads()\nld_0.nodal_force(nodes[2], fx=1)\ntl.charg(ld_0)\ntl.etat(\"3\")\n" +
           run_lines(2, "14") + "\n"},
  };
  for (const auto& [blocks, expected] : cases) EXPECT_EQ(staging_of(kBeam + blocks), expected) << blocks;
}

// Bars come on in the block's sequence, each support with the first bar that reaches its node.
TEST(EmitPhasage, ActivationFollowsTheSequence) {
  // Support nodes that no activated bar in the block reaches are listed once, after the first
  // activation: node 1 in the first case, node 4 in the third. ACTIVER BARRE 3,1 yields bars 1
  // then 3, and a support switches on with the first bar that reaches it, e.g. node 4 with bar 3.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"PHASAGE 2\nACTIVER BARRE 2\nCHARG\nNOEUD 2 FX 1\nFIN\nACTIVER BARRE 3,2\nETAT 3\nFIN",
       "tl = brasquel.Timeline()\ntl.activate(bars=[bars[2]], supports=[])\n"
       "# NOTE: PHASAGE 2 switches on no bar at support node(s) [1] -- those supports stay off.\n"
       "ld_0 = brasquel.PhaseLoads()\nld_0.nodal_force(nodes[2], fx=1)\ntl.charg(ld_0)\n"
       "tl.activate(bars=[bars[3]], supports=[nodes[4]])\ntl.etat(\"3\")\n"},
      // A later line naming only active bars writes nothing.
      {"PHASAGE 2\nACTIVER BARRE 3,1\nACTIVER BARRE 1\nACTIVER BARRE 2\nFIN",
       "tl = brasquel.Timeline()\ntl.activate(bars=[bars[1], bars[3]], supports=[nodes[1], nodes[4]])\n"
       "tl.activate(bars=[bars[2]], supports=[])\n"},
      // References the model lacks would stop the script: they are left out with a note.
      {"PHASAGE 2\nACTIVER BARRE 1,98\nCHARG\nNOEUD 97 FX 1\nBARRE 1,96 UNI FY -1\nFIN\nACTIVER BARRE 95\nFIN",
       "tl = brasquel.Timeline()\ntl.activate(bars=[bars[1]], supports=[nodes[1]])\n"
       "# NOTE: PHASAGE 2 names bar(s) [98] that the model does not have -- left out.\n"
       "# NOTE: PHASAGE 2 switches on no bar at support node(s) [4] -- those supports stay off.\n"
       "ld_0 = brasquel.PhaseLoads()\n# NOTE: PHASAGE 2 names node(s) [97] that the model does not have -- left out.\n"
       "# NOTE: PHASAGE 2 names bar(s) [96] that the model does not have -- left out.\n"
       "ld_0.bar_uniform(bars[1], wy=-1)\ntl.charg(ld_0)\n"
       "# NOTE: PHASAGE 2 names bar(s) [95] that the model does not have -- left out.\n"},
  };
  // Every case runs as PHASAGE 2 without DATE, hence start 28.
  for (const auto& [block, expected] : cases)
    EXPECT_EQ(staging_of(kBeam + block), header(2) + expected + run_lines(2, "28") + "\n") << block;
}

TEST(EmitPhasage, ConcreteNotesAndInertText) {
  // value() throws if conversion gives no deck, ending the test there.
  Deck deck = convert(kBeam, kLenient).deck.value();
  // Etat text holding a quote and Python code, and a title holding a newline and a quote; the
  // expected output keeps both inside escaped string literals.
  deck.phasage_defs.push_back({{phase::Etat{"x\") ; import os #"}}, "t\n\"", 4});
  std::string out;
  auto names = brq_st1::testing::names_after_solve();
  emit_phasage(out, deck, names);
  EXPECT_EQ(out, header(4, "\"t\\n\\\"\"") + kAllOn + "tl.etat(\"x\\\") ; import os #\")\n" + run_lines(4, "28") + "\n");

  deck.material_defs.push_back({5});
  deck.material_defs.back().fck = 30;
  // Putting MATERIAU 5 first makes it the concrete that solve_phasage uses, with a note.
  std::swap(deck.material_defs.front(), deck.material_defs.back());
  out.clear();
  emit_phasage(out, deck, names);
  EXPECT_NE(out.find("# NOTE: multiple MATERIAU concretes; solve_phasage uses the first (concretes[5]) as the time law "
                     "-- scope per-material creep via each Concrete's material= id.\ntl = "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("phs = _deck_ids(lambda: m.solve_phasage(concretes[5], 28, tl))\n"), std::string::npos) << out;

  // A block without a strength has no Concrete to drive the staging.
  deck.material_defs.resize(1);
  // After the swap, the remaining block is MATERIAU 5; zero strength leaves no concrete, so a note
  // replaces the run lines.
  deck.material_defs[0].fck = 0;
  out.clear();
  emit_phasage(out, deck, names);
  EXPECT_EQ(out.substr(out.find("tl.etat")),
            "tl.etat(\"x\\\") ; import os #\")\n# NOTE: PHASAGE 4 has no MATERIAU concrete to drive solve_phasage -- "
            "define a time-dependent material (MATERIAU block) to supply the creep/shrinkage law.\n\n");
}

// Ten prestress definitions: PREC 2 to 7 vary E, SECTION, R1000 and the stresses, while PREC 1, 8,
// 9 and 10 vary the PRETENSION type and LG_SCEL.
const std::string kPrecs =
    "PREC 1\nPRETENSION PARABOL LG_SCEL 0.8\nFIN\nPREC 2\nE 195000 SECTION 0.0015 R1000 2.5 TENSION 1400 RG 1860\nFIN\n"
    "PREC 3\nR1000 2.74 E 1 SECTION 2\nFIN\nPREC 4\nR1000 2.75 E 1 SECTION 2\nFIN\nPREC 5\nR1000 2.75 E 1\nFIN\n"
    "PREC 6\nR1000 7.6\nFIN\nPREC 7\nR1000 3.74\nFIN\nPREC 8\nPRETENSION PARABOL\nFIN\n"
    "PREC 9\nPRETENSION EXPONENTIEL LG_SCEL 0.8\nFIN\nPREC 10\nPRETENSION BILINEAIRE LG_SCEL 0.5 0.8 COEF 2\nFIN\n";

std::string cables() {
  std::string out;
  // CABLE i uses PREC i over bars 1 to 3, giving three tendons each; CABLE 11 uses PREC 5 on bar 2
  // with SIMUL 3.
  for (int i = 1; i <= 10; ++i) out += "CABLE " + std::to_string(i) + "\nPREC " + std::to_string(i) + "\nBARRE 1 A 3\nFIN\n";
  return out + "CABLE 11\nBARRE 2\nPREC 5 SIMUL 3\nFIN\n";
}

// Three prestress_losses lines, one per tendon of CABLE c, with the same keywords.
std::string three(int c, const std::string& kw) {
  // Tendon indices 0 to 2 match the three bars of each CABLE.
  std::string out;
  for (int i = 0; i < 3; ++i)
    out += "tl.prestress_losses(tendons[" + std::to_string(c) + "][" + std::to_string(i) + "]" + kw + ")\n";
  return out;
}

// Transfer zones of the 0.5, 2, 0.5 bars with a 0.8 transmission length.
std::string ramp(int c, const std::string& kw) {
  // The middle tendon's offsets of 0.5 match the lengths of bars 1 and 3, which lie between it and
  // the cable ends.
  const auto head = "tl.prestress_losses(tendons[" + std::to_string(c) + "][";
  return head + "0]" + kw + ", origin_transfer=True)\n" + head + "1]" + kw +
         ", origin_transfer=True, origin_offset=0.5, extremity_transfer=True, extremity_offset=0.5)\n" + head + "2]" +
         kw + ", extremity_transfer=True)\n";
}

TEST(EmitPhasage, TendonEvents) {
  const auto head = [](int c, const std::string& mode) {
    return "# CABLE " + std::to_string(c) + " (PREC " + std::to_string(c) + "): " + mode + " loss-chain prestress\n";
  };
  const std::string parabol = ", pretension=\"parabol\", l_bt=0.8";
  const std::string bilin = ", pretension=\"bilineaire\", l_bt=0.8, bond_lg1=0.5, bond_alpha=2";
  const std::string relax = " is not a recognized EC2 relaxation class (2.5/4.0/8.0 -> class 2/3/1) -- relaxation not "
                            "lowered for this tendon.\n";
  const std::string not_ramp = " not lowered as a bond ramp -- tensioned as a constant-section (post-tension) strand "
                               "with losses.\n";
  // R1000 2.5 and 2.74 give relaxation "2" and 7.6 gives "1", while 2.75 on PREC 4 is rejected
  // with a note. PREC 8 lacks LG_SCEL and PREC 9 is exponentiel, so both fall back to
  // post-tension.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"TENDRE 1",
                       "# CABLE 1 (PREC 1): PRETENSION bond-ramp loss-chain prestress, parabol l_bt=0.8\n" +
                       ramp(1, parabol)},
      {"TENDRE 2", head(2, "post-tension") +
                       three(2, ", ep=195000, ap=0.0015, relaxation=\"2\", sigma_pi=1400, fpk=1860")},
      {"TENDRE 3", head(3, "post-tension") + three(3, ", ep=1, ap=2, relaxation=\"2\"")},
      {"TENDRE 4", "# NOTE: PREC 4 R1000 2.75" + relax + head(4, "post-tension") + three(4, ", ep=1, ap=2")},
      // Without SECTION the plain form; SIMUL 3 tensions each tendon three times.
      {"TENDRE 5,11", "for _t in tendons[5]:\n    tl.prestress(_t)\n"
                      "for _i in range(3):\n    for _t in tendons[11]:\n        tl.prestress(_t)\n"},
      {"TENDRE 6", head(6, "post-tension") + three(6, ", relaxation=\"1\"")},
      {"TENDRE 7", "for _t in tendons[7]:\n    tl.prestress(_t)\n"},
      {"TENDRE 8", "# NOTE: PREC 8 PRETENSION 'parabol' (no LG_SCEL transmission length)" + not_ramp +
                       head(8, "post-tension") + three(8, "")},
      {"TENDRE 9",
       "# NOTE: PREC 9 PRETENSION 'exponentiel'" + not_ramp + head(9, "post-tension") + three(9, "")},
      {"TENDRE 10", "# CABLE 10 (PREC 10): PRETENSION bond-ramp loss-chain prestress, bilineaire l_bt=0.8\n" +
                        ramp(10, bilin)},
      // On the bench: only a bond ramp takes on_bench, before its transfer zones.
      {"TENDRE_BANC 1,2",
       "# CABLE 1 (PREC 1): PRETENSION bond-ramp loss-chain prestress, parabol l_bt=0.8\n" +
           ramp(1, parabol + ", on_bench=True") + head(2, "post-tension") +
           three(2, ", ep=195000, ap=0.0015, relaxation=\"2\", sigma_pi=1400, fpk=1860")},
      {"TENDRE 12", "# NOTE: PHASAGE 1 TENDRE names CABLE 12, which no CABLE block defines -- not tensioned.\n"},
      {"RELACHER_BANC 1,2",
       "# NOTE: RELACHER_BANC cables [2] -- not PRE-tensioned on a bench (no PRETENSION/LG_SCEL bond); nothing to release "
       "for these.\ntl.release_bench([bars[1], bars[2], bars[3]])\n"},
      {"RELACHER_BANC 2,3",
       "# NOTE: RELACHER_BANC cables [2, 3] -- not PRE-tensioned on a bench (no PRETENSION/LG_SCEL bond); nothing to "
       "release for these.\n# NOTE: RELACHER_BANC cables [2, 3] -- no on-bench bars resolved; nothing to release.\n"},
  };
  // Every case uses all PREC and CABLE blocks and a single event in PHASAGE 1 with no DATE, so the
  // tail always starts at 28.
  for (const auto& [event, expected] : cases)
    EXPECT_EQ(staging_of(kBeam + kPrecs + cables() + "PHASAGE 1\n" + event + "\nFIN"),
              header(1) + kAllOn + expected + run_lines(1, "28") + "\n")
        << event;
}

}  // namespace
