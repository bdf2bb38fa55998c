#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert.hpp"

namespace {

using brq_st1::testing::convert;
using brq_st1::testing::error_of;

constexpr bool kValuesLenient = true;

struct ValueCase {
  std::string deck;
  std::string note;  // empty: the value is usable and the block kept
};

// How many records of each block kind a deck holds, as one count (each case has one block).
std::size_t kept_blocks(const brq_st1::builder::Deck& d) {
  return d.spectra.size() + d.damping_sets.size() + d.accelerograms.size() + d.fire_sections.size() +
         d.acier_defs.size() + d.armature_defs.size() + d.feu_defs.size() + d.cable_defs.size() + d.responses.size();
}

// A value the script divides by, or that must be positive for the analysis to mean anything, is
// checked on the line that gives it: the block is left out with a note naming the line and the rule.
TEST(BlockValues, AValueTheScriptCannotUseLeavesItsBlockOut) {
  const std::string ratio = "at least 0 and below 1 (a ratio of the critical damping)";
  const std::string kPlateau =
      "a ground acceleration whose spectrum plateau (with POND, S, ST, ETA or Q) stays below the largest double";
  const std::vector<ValueCase> cases{
      {"SECTION 1\nEPAISSEUR 0.3 MAILLE 0.01\nFIN", ""},
      {"SECTION 1\nEPAISSEUR 0\nFIN", "SECTION 1 EPAISSEUR 0 must be greater than 0 (a side of the slab)"},
      {"SECTION 1\nEPAISSEUR -0.3\nFIN", "SECTION 1 EPAISSEUR -0.3 must be greater than 0 (a side of the slab)"},
      {"SECTION 1\nLARGEUR 0\nFIN", "SECTION 1 LARGEUR 0 must be greater than 0 (a side of the slab)"},
      {"SECTION 1\nEPAISSEUR 0.3 MAILLE 4E-5\nFIN", ""},
      {"AMORTISSEMENT 1\nMODE KSI 0\nFIN", ""},
      {"AMORTISSEMENT 1\nMODE KSI 0.999\nPOND 1\nFIN", ""},
      {"AMORTISSEMENT 1\nMODE KSI -0.05\nFIN", "AMORTISSEMENT 1 KSI -0.05 must be " + ratio},
      {"AMORTISSEMENT 1\nENERGIE KSI 1\nFIN", "AMORTISSEMENT 1 KSI 1 must be " + ratio},
      {"AMORTISSEMENT 1\nENERGIE KSI 0.02\nMODE 2 KSI -0.02\nFIN", "AMORTISSEMENT 1 KSI -0.02 must be " + ratio},
      {"AMORTISSEMENT 1\nPOND 0\nFIN", ""},
      {"AMORTISSEMENT 1\nPOND -1\nFIN", "AMORTISSEMENT 1 POND -1 must be at least 0 (it scales the damping)"},
      {"AMORTISSEMENT 1\nMODE KSI 0.5\nPOND 3\nFIN", "AMORTISSEMENT 1 KSI times POND 1.5 must be " + ratio},
      {"AMORTISSEMENT 1\nAUTOMATIQUE MASSE 0 RIGIDITE 0\nPOND 30\nFIN", ""},
      {"AMORTISSEMENT 1\nAUTOMATIQUE MASSE -0.1\nFIN",
       "AMORTISSEMENT 1 MASSE -0.1 must be at least 0 (a Rayleigh damping coefficient)"},
      {"AMORTISSEMENT 1\nAUTOMATIQUE RIGIDITE -1E-3\nFIN",
       "AMORTISSEMENT 1 RIGIDITE -0.001 must be at least 0 (a Rayleigh damping coefficient)"},
      {"ACCELEROGRAMME 3\nPAS_TEMPS 1E-6\nFIN", ""},
      {"ACCELEROGRAMME 3\nPAS_TEMPS 0\nFIN",
       "ACCELEROGRAMME 3 PAS_TEMPS 0 must be greater than 0 (the time step of the samples)"},
      // The script's SRSS scales before squaring: any finite weight combines.
      {"SPECTRE 4 REPONSE\nSPECTRE 1\nPOND X 1E154 Y -1E154\nFIN", ""},
      {"SPECTRE 4 REPONSE\nSPECTRE 1\nPOND X 1E300\nFIN", ""},
      {"SPECTRE 4 REPONSE\nSPECTRE 1\nPOND Y 1E300\nLIN\nFIN", ""},
      // The spectrum's plateau (POND AX S ST 2.5 ETA, or over Q) and the tabulated or sampled
      // accelerations times POND stay below the largest double.
      {"SPECTRE 2\nEUROCODE\nHORIZONTAL AX 1E300 S 1 PERIODE 0.1 0.4 2\nFIN", ""},
      {"SPECTRE 2\nEUROCODE\nHORIZONTAL AX 1E300 S 1E10 PERIODE 0.1 0.4 2\nFIN",
       "SPECTRE 2 AX 1" + std::string(300, '0') + " must be " + kPlateau},
      {"SPECTRE 2\nEUROCODE REDUIT\nHORIZONTAL AX 0.2 Q 1E-310 PERIODE 0.1 0.4 2\nFIN",
       "SPECTRE 2 AX 0.2 must be " + kPlateau},
      {"SPECTRE 2\nPOND 1E10\nEUROCODE\nHORIZONTAL AX 1E300 PERIODE 0.1 0.4 2\nFIN",
       "SPECTRE 2 AX 1" + std::string(300, '0') + " must be " + kPlateau},
      {"SPECTRE 3\nACCELERATION\nPERIODE 0 AX 1E300\nPOND 1E10\nFIN",
       "SPECTRE 3 POND 10000000000 must be a factor that keeps every tabulated acceleration below the largest double"},
      {"ACCELEROGRAMME 3\nPAS_TEMPS 0.01\nACCELERATION\nAX 1E300\nPOND 1E10\nFIN",
       "ACCELEROGRAMME 3 POND 10000000000 must be a factor that keeps every sample below the largest double"},
      {"MATERIAU 1\nFCK 1E300\nFIN", "MATERIAU 1 FCK 1" + std::string(300, '0') + " must be a strength whose fire "
                                      "modulus (600 FCK, in Pa) stays below the largest double"},
      {"SPECTRE 2\nEUROCODE REDUIT\nHORIZONTAL AX 2 Q 0 PERIODE 0.1 0.4 2\nFIN",
       "SPECTRE 2 Q 0 must be greater than 0 (the behaviour factor divides the design spectrum)"},
      // An elastic line does not use Q.
      {"SPECTRE 2\nEUROCODE\nHORIZONTAL AX 2 Q 0 PERIODE 0.1 0.4 2\nFIN", ""},
      {"ACIER 1\nSECTION 0\nFIN", ""},
      {"ACIER 1\nSECTION -1E-4\nFIN", "ACIER 1 SECTION -0.0001 must be at least 0 (the size of one bar)"},
      {"ACIER 1\nDIAMETRE -0.02\nFIN", "ACIER 1 DIAMETRE -0.02 must be at least 0 (the size of one bar)"},
      {"ARMATURE 2\nACIER 1 NOMBRE 1\nFIN", ""},
      {"ARMATURE 2\nACIER 1 NOMBRE 1000\nFIN", ""},
      {"ARMATURE 2\nACIER 1 NOMBRE 0\nFIN", "ARMATURE 2 NOMBRE 0 must be a count of bars from 1 to 1000"},
      {"ARMATURE 2\nACIER 1 NOMBRE 1E300\nFIN",
       "ARMATURE 2 NOMBRE 1" + std::string(300, '0') + " must be a count of bars from 1 to 1000"},
      {"CABLE 1\nPREC 1 SIMUL 0\nFIN", ""},
      {"CABLE 1\nSIMUL 1000\nFIN", ""},
      {"CABLE 1\nPREC 1 SIMUL 1001\nFIN",
       "CABLE 1 SIMUL 1001 must be at most 1000 (the times the tendon is tensioned)"},
      {"FEU 1\nDUREE 0\nFIN", ""},
      {"FEU 1\nTEMP 900 DUREE -30\nFIN", "FEU 1 DUREE -30 must be at least 0 (the duration of the fire)"},
  };
  for (const auto& [deck, note] : cases) {
    const auto c = convert(deck, kValuesLenient);
    ASSERT_TRUE(c.deck) << deck << ": " << c.error;
    if (note.empty()) {
      EXPECT_EQ(kept_blocks(*c.deck), 1u) << deck;
      EXPECT_TRUE(c.deck->notes.empty()) << deck << ::testing::PrintToString(c.deck->notes);
      continue;
    }
    EXPECT_EQ(kept_blocks(*c.deck), 0u) << deck;
    // A rule over several lines of the block is checked at its close.
    const bool at_close = note.find("times POND") != std::string::npos || note.find("a factor that keeps") != std::string::npos;
    const auto bad_line = std::count(deck.begin(), deck.end(), '\n') + (at_close ? 1 : 0);
    EXPECT_EQ(c.deck->notes, std::vector<std::string>{"line " + std::to_string(bad_line) + ": " + note +
                                                      " -- the block is left out"})
        << deck;
  }
}

// A slab's fire mesh has one row of cells per MAILLE of its thickness: too many rows leave the fire
// part out, and the model keeps the section.
TEST(BlockValues, ASlabOfTooManyMeshRowsKeepsItsSectionOnly) {
  for (const auto& [body, kept] : std::vector<std::pair<std::string, bool>>{
           {"EPAISSEUR 0.3 MAILLE 4E-5", true}, {"EPAISSEUR 0.3 MAILLE 2E-5", false}, {"MAILLE 1E-300", false}}) {
    const auto c = convert("SECTION 1\n" + body + "\nFIN", kValuesLenient);
    ASSERT_TRUE(c.deck) << c.error;
    EXPECT_EQ(c.deck->fire_sections.size(), kept ? 1u : 0u) << body;
    EXPECT_EQ(c.model().sections.size(), 1u) << body;
    if (!kept) {
      EXPECT_NE(c.deck->notes.at(0).find("must be at most 10000 (the rows of the fire mesh) -- the fire section is "
                                         "left out"),
                std::string::npos)
          << c.deck->notes.at(0);
    }
  }
}

// The bars of every layer are lines the script writes: they spend the work budget.
TEST(BlockValues, LayerBarsSpendTheWorkBudget) {
  brq_st1::Limits limits;
  limits.work_budget = 1000;
  const std::string deck = "ARMATURE 2\nACIER 1 NOMBRE 600\nACIER 1 NOMBRE 600\nFIN";
  EXPECT_EQ(brq_st1::testing::convert(deck, kValuesLenient, brq_st1::testing::spatiale_par(), limits).error,
            "parse error: line 3: malformed control: the deck exceeds 1000 interpreter steps (a runaway loop or list)");
  limits.work_budget = 1300;
  EXPECT_TRUE(brq_st1::testing::convert(deck, kValuesLenient, brq_st1::testing::spatiale_par(), limits).deck);
}

TEST(BlockValues, TheStrictSpectrumRefusesABehaviourFactorOfZero) {
  const std::string portal = "NOEUD 1 0 0\nNOEUD 2 0 3\nBARRE 1 1 2\nCARA 1 SX 0.1 IZ 0.001\nCONS 1 E 3E7 RO 25\n"
                             "APPUI 1 DX DY RZ\n";
  EXPECT_EQ(error_of(portal + "EXEC SPECTRE DIR X AG 1 TB 0.1 TC 0.4 TD 2 Q 0", false, brq_st1::driver::St1Par{"plane", 128}),
            "parse error: line 7: malformed exec spectre: Q 0 must be greater than 0 (the behaviour factor divides the "
            "design spectrum)");
}

}  // namespace
