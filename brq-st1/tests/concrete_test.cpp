/*
 * Tests how MATERIAU blocks convert, mostly in lenient mode: each case converts a deck text and
 * compares the deck's MaterialDef records, the model's materials and the deck's notes with
 * expected values. The first test takes a default record for a block number and applies one edit
 * per case, so each keyword's effect shows as a change to that record. The second test checks the
 * notes and how a MATERIAU takes over a material that CONS made under the same number. The last
 * one bounds the CPU time of 100000 numbered blocks made in a loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "convert.hpp"
#include "brq_testing/cpu_clock.hpp"

namespace {

using brq_st1::builder::MaterialDef;
using brq_st1::testing::convert;
using brq_st1::testing::error_of;

constexpr bool kLenient = true;

// The record a MATERIAU block of that number yields when none of its lines sets anything; each
// case below starts from it.
MaterialDef def(std::int64_t number) {
  MaterialDef d;
  d.number = number;
  return d;
}

TEST(Materiau, RecordsAndTheModelMaterial) {
  auto c = convert("MATERIAU 1 'C30'\nFCK 30\nFIN", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  ASSERT_EQ(c.model().materials.size(), 1u);
  // With FCK 30 the model modulus is concrete_modulus(30), 32836.56803133079, and not a value read
  // from the deck.
  EXPECT_EQ(c.model().materials[0], (brq_model::Material{1, "C30", 32836.56803133079, 0.2, std::nullopt, 9.81, {}}));
  auto expected = def(1);
  expected.name = "C30";
  expected.fck = 30;
  EXPECT_EQ(c.deck->material_defs, std::vector<MaterialDef>{expected});
  EXPECT_TRUE(c.deck->notes.empty());

  // Keyword by keyword: (block lines, the expected record's change).
  using Edit = void (*)(MaterialDef&);
  // Each pair holds the block's lines and the edit that turns the default record into the expected
  // one. An empty edit means the default record is expected: CIMENT N after CIMENT R ends with the
  // default cement, and RH 1 RH 2 keeps only the last value, 2.
  const std::vector<std::pair<std::string, Edit>> cases{
      {"E BPEL", [](MaterialDef& d) { d.code = "bpel91"; }},
      {"E FEU CEB", [](MaterialDef& d) { d.code = "ceb90"; }},
      {"E FIB\nE bpel_bl", [](MaterialDef& d) { d.code = "bpel_bl"; }},
      {"E FCK 35", [](MaterialDef& d) { d.fck = 35; }},
      {"E EC2 FCK 40", [](MaterialDef& d) { d.fck = 40; }},
      {"E MPa", [](MaterialDef&) {}},
      {"CIMENT R", [](MaterialDef& d) { d.cement = "rapid"; }},
      {"CIMENT l", [](MaterialDef& d) { d.cement = "slow"; }},
      {"CIMENT R\nCIMENT N", [](MaterialDef&) {}},
      {"CIMENT R\nCIMENT RAPIDE", [](MaterialDef&) {}},
      {"CIMENT 3", [](MaterialDef&) {}},
      {"GRANULAT CALCAIRE", [](MaterialDef& d) { d.aggregate = "calcareous"; }},
      {"GRANULAT QUARTZ", [](MaterialDef& d) { d.aggregate = "siliceous"; }},
      {"RH 70 H 300 TEMP 1E-5 UU 0.015 RHO_FEU 2400 EMISSIVITE 0.7",
       [](MaterialDef& d) { d.rh = 70, d.h0 = 300, d.alpha_temp = 1e-5, d.uu = 0.015, d.rho_feu = 2400, d.emissivity = 0.7; }},
      {"RETRAIT FLUAGE 3\nRH 1 RH 2", [](MaterialDef& d) { d.shrinkage = d.creep = true, d.rh = 2; }},
      // A failing argument applies nothing of its line.
      {"RH 80 T_THERM FCK 30", [](MaterialDef& d) { d.rh = 80; }},
  };
  for (const auto& [lines, edit] : cases) {
    c = convert("MATERIAU 2\n" + lines + "\nFIN", kLenient);
    ASSERT_TRUE(c.deck) << lines << ": " << c.error;
    auto want = def(2);
    edit(want);
    EXPECT_EQ(c.deck->material_defs, std::vector<MaterialDef>{want}) << lines;
    // Whatever the other keywords do, the model material's E follows the expected record's FCK
    // through concrete_modulus.
    EXPECT_EQ(c.model().materials.back().e, brq_st1::builder::concrete_modulus(want.fck)) << lines;
  }
  // A block with no FCK gets this modulus, the E = 35000 the no-FCK note below reports.
  EXPECT_EQ(brq_st1::builder::concrete_modulus(0), 35000);
  // RO goes to the model material only; TEMP to both.
  c = convert("MATERIAU 5\nRO 25 TEMP 1E-5\nFIN", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().materials[0], (brq_model::Material{5, std::nullopt, 35000, 0.2, 25.0, 9.81, 1e-5}));
  EXPECT_EQ(c.deck->material_defs[0].alpha_temp, 1e-5);

  // A line that ends before its number fails the whole conversion, even in lenient mode.
  EXPECT_EQ(error_of("MATERIAU 1\nFCK 30 RH", kLenient),
            "parse error: line 2: malformed value: expected a numeric value but the command ended early");
  // Converted without kLenient, the same block is refused as an unknown command at its first line.
  EXPECT_EQ(error_of("MATERIAU 1\nFIN"), "parse error: line 1: unknown command `materiau`");
}

TEST(Materiau, NotesModelMaterialsAndTheEndOfTheDeck) {
  struct Case {
    std::string deck;
    std::vector<std::string> notes;
  };
  const std::string t_therm =
      "MATERIAU T_THERM (heat-of-hydration treatment: FCMP/LAMBDA/DTP/THETA early-age maturity) not lowered -- the "
      "emitted brasquel.Concrete uses the standard code aging; for the measured cure profile set the Concrete maturity "
      "(tpa/theta_max) explicitly.";
  const std::string bars = "GENER 4 NOEUD X 0 10\nGENER 3 BARRE DE 1 1 A 2 1\n";
  // The note each MATERIAU without a usable FCK yields; FCK 0 counts as none.
  const auto no_fck = [](int n) {
    return "MATERIAU " + std::to_string(n) +
           " gives no FCK -- no time-dependent brasquel.Concrete is written for it (its creep and shrinkage laws need "
           "a strength); its material keeps E = 35000, a fire section on it takes fck 30";
  };
  // Several notes come in deck order: the T_THERM note is given once, even though three lines use
  // it, and the no-FCK notes follow per block.
  const std::vector<Case> cases{
      {"MATERIAU 1\nRH 80 T_THERM\nT_THERM\nFIN\nMATERIAU 2\nT_THERM\nFIN", {t_therm, no_fck(1), no_fck(2)}},
      {"MATERIAU 3\nE 35000 FCK 30\nFIN",
       {"MATERIAU 3 E 35000 is not used -- its modulus is computed from FCK (32836.56803133079)"}},
      {"MATERIAU 3\nE 35000\nFIN",
       {"MATERIAU 3 E 35000 is not used -- its modulus is computed from FCK (35000)", no_fck(3)}},
      {"MATERIAU 4\nE XYZ FCK 30\nFIN",
       {"MATERIAU 4 creep code 'xyz' is not accepted by brasquel.Concrete -- the script stops at its Concrete line"}},
      // Without a strength no Concrete line is written, whatever the code.
      {"MATERIAU 4\nE XYZ\nFIN", {no_fck(4)}},
      {"MATERIAU 4\nE aci_b3 FCK 30\nFIN", {}},
      {"MATERIAU 4\nE ACI FCK 30\nFIN", {}},
      {"MATERIAU 4\nE B3 FCK 30\nFIN", {}},
      {"MATERIAU 4\nE ACIB3 FCK 30\nFIN", {}},
      {"MATERIAU 4\nFCK 0\nFIN", {no_fck(4)}},
      // CONS numbers its materials max + 1: a later MATERIAU of that number takes its bars.
      {bars + "CONS 1 A 3 E 210000\nMATERIAU 1\nFCK 30\nFIN",
       {"MATERIAU 1 replaces the material CONS made with that number; 3 bar(s) now take the concrete (first: bar 1)"}},
      {bars + "MATERIAU 1\nFIN\nCONS 2 MAT 1\nMATERIAU 1\nFCK 30\nFIN",
       {no_fck(1), "line 6: MATERIAU 1 is defined a second time -- this block replaces the earlier one"}},
      {"CONS 1 E 210000\nMATERIAU 1\nFIN", {no_fck(1)}},
  };
  for (const auto& [deck, notes] : cases) {
    const auto c = convert(deck, kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    EXPECT_EQ(c.deck->notes, notes) << deck;
  }
  // Same number twice: one model material and one record, the later block's; later CONS rows share
  // by value, not by stale positions.
  const auto c = convert(bars + "CONS 1 E 1\nCONS 2 E 2\nCONS 3 E 1\nMATERIAU 1\nFIN\nMATERIAU 1\nFCK 30\nFIN\n"
                                "CONS 3 E 2\nCONS 1 E 5\nMATERIAU 7\nFCK 20",
                         kLenient);
  // Trace: CONS 1 E 1 and CONS 3 E 1 share material 1, and CONS 2 E 2 makes material 2. Both
  // MATERIAU 1 blocks replace material 1, and the later one with FCK 30 is kept. CONS 3 E 2 then
  // shares material 2. CONS 1 E 5 finds no match and makes material 3. This gives bars {3, 2, 2}.
  ASSERT_TRUE(c.deck) << c.error;
  // Two records, for 1 and 7: the second MATERIAU 1 replaces the first instead of adding one.
  ASSERT_EQ(c.deck->material_defs.size(), 2u);
  EXPECT_EQ(c.deck->material_defs[0].fck, 30.0);
  std::vector<std::pair<brq_model::Id, double>> materials;
  for (const auto& m : c.model().materials) materials.emplace_back(m.id, m.e);
  EXPECT_EQ(materials, (std::vector<std::pair<brq_model::Id, double>>{
                           {2, 2}, {1, 32836.56803133079}, {3, 5}, {7, brq_st1::builder::concrete_modulus(20)}}));
  std::vector<brq_model::Id> used;
  for (const auto& bar : c.model().bars) used.push_back(bar.material);
  EXPECT_EQ(used, (std::vector<brq_model::Id>{3, 2, 2}));
}

TEST(Materiau, ManyNumberedBlocksStayLinear) {
  // Each new MATERIAU or SECTION number used to pass over every earlier block and record and to
  // drop the model's id indexes; 1e5 of each then took minutes. The linear conversion takes a few
  // CPU seconds at most.
  constexpr int n = 100000;
  const std::string deck = "NOEUD 1 0 0 0\nNOEUD 2 1 0 0\nBARRE 1 1 2\nFAIRE I = 1, " + std::to_string(n) +
                           " <<\nMATERIAU I\nFCK 30\nFIN\nSECTION I\nEPAISSEUR 0.2 LARGEUR 1.5\nFIN\nBETA 1 0\n>>\n";
  // It measures CPU time, not wall time; the 30 s bound leaves room for slow builds and still
  // catches quadratic behaviour.
  const brq_testing::CpuStopwatch cpu;
  const auto converted = convert(deck, kLenient);
  EXPECT_LT(cpu.seconds(), 30.0);
  ASSERT_TRUE(converted.deck) << converted.error;
  EXPECT_EQ(converted.model().materials.size(), std::size_t{n});
  EXPECT_EQ(converted.model().sections.size(), std::size_t{n});
}

}  // namespace
