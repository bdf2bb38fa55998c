/*
 * Checks the Python written for concrete MATERIAU blocks and for an INCENDIE fire case: the
 * concretes and mats entries, the notes for a block without strength or for a material known only
 * from a block, and the rule that a fire case keeps one load case. Each deck begins with kFrame, a
 * small frame generated by GENER with its sections, and is converted in lenient mode.
 */
#include <gtest/gtest.h>

#include <string>

#include "convert.hpp"

namespace {

using brq_st1::testing::convert;
using brq_st1::testing::script_of;

constexpr bool kLenient = true;
const std::string kFrame = "GENER 3 NOEUD X 0 10\nGENER 2 BARRE DE 1 1 A 2 1\nCARA 1 A 2 SX 1 IY 1 IZ 1\n";

bool has(const std::string& script, const std::string& text) { return script.find(text) != std::string::npos; }

TEST(EmitConcretes, ConcreteLawsAndTheirModuli) {
  // FCK, RH, H and CIMENT R appear as the Concrete's strength, rh, h0 and cement="rapid". Material
  // 1's stiffness then reads the Concrete's modulus at 28.
  const auto script = script_of(kFrame + "MATERIAU 1 'C30'\nFCK 30 RH 70 H 250 CIMENT R\nFIN\nMATERIAU 3\nE ceb\nFIN\n"
                                         "CONS 2 E 210000\n",
                                kLenient);
  EXPECT_TRUE(has(script, "concretes = {}\n"
                          "concretes[1] = brasquel.Concrete(\"ec2\", 30, cement=\"rapid\", rh=70, h0=250, material=1)\n"
                          "\n"
                          "mats = {}\n"
                          "mats[1] = m.add_material(E=concretes[1].modulus(28), nu=0.2)\n"
                          "mats[3] = m.add_material(E=35000, nu=0.2)\n"
                          "mats[4] = m.add_material(E=210000, nu=0.2)\n"))
      << script;
  // Without a strength a block has no Concrete (its laws need fck): its material keeps E = 35000.
  EXPECT_TRUE(has(script, "# NOTE: MATERIAU 3 gives no FCK -- no time-dependent brasquel.Concrete is written for it"));
  // A bar material that only a MATERIAU record carries takes the concrete's modulus.
  brq_st1::builder::Deck deck;
  // This Deck is built by hand: material 7 exists only as a MATERIAU record with fck 30, and a bar
  // uses it with no CONS to give it E.
  deck.material_defs.push_back({});
  deck.material_defs.back().number = 7;
  deck.material_defs.back().fck = 30;
  deck.model.bars.push_back({});
  deck.model.bars.back().material = 7;
  EXPECT_TRUE(has(brq_st1::emit::deck_to_python(deck),
                  "# NOTE: material 7 is carried only by a time-dependent MATERIAU block; its static stiffness uses "
                  "concretes[7].modulus(28), nu=0.2 (concrete).\nmats[7] = m.add_material(E=concretes[7].modulus(28), "
                  "nu=0.2)\n"));
  // Without a MATERIAU block nothing of it is written.
  EXPECT_FALSE(has(script_of(kFrame, kLenient), "concretes"));
}

TEST(EmitFire, IncendieKeepsOneLoadCaseAndSaysSo) {
  const std::string loads = "CHARG 1\nNOEUD 2 FZ -1\nFIN\nCHARG 2\nNOEUD 2 FZ -2\nFIN\nCHARG 3\nNOEUD 2 FZ -3\nFIN\n";
  // Three load cases put FZ -1, -2 and -3 on node 2. FEU 1 CHARG 2 keeps case 2, so -2 appears in
  // the script and -3 does not, and the note lists the dropped cases 1 and 3.
  auto script = script_of(kFrame + loads + "INCENDIE 5\nFEU 1 CHARG 2\nFIN\n", kLenient);
  EXPECT_TRUE(has(script, "# NOTE: INCENDIE 5 keeps only load case 2 in this script (the fire solve needs a one-case "
                          "model); load case(s) [1, 3] of the deck are not emitted.\n"))
      << script;
  // The solve count confirms that one case is left in the model that the script builds.
  EXPECT_TRUE(has(script, "solved 1 load case(s)")) << script;
  EXPECT_TRUE(has(script, "-2")) << script;
  EXPECT_FALSE(has(script, "-3")) << script;

  // A fire case naming no existing load case, or an incomplete one, keeps every case.
  for (const std::string fire : {"INCENDIE 5\nFEU 1 CHARG 9\nFIN\n", "INCENDIE 5\nFEU 1\nFIN\n"}) {
    script = script_of(kFrame + loads + fire, kLenient);
    EXPECT_TRUE(has(script, "solved 3 load case(s)")) << fire;
    EXPECT_FALSE(has(script, "keeps only load case")) << fire;
  }
}

}  // namespace
