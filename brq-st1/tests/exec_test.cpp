/*
 * Tests how EXEC analysis commands are handled. Strict runs through Interpreter compute modal,
 * spectral and buckling results on the kCantilever and kColumn decks, read from the builder state
 * b after run() returns "ok". Lenient convert runs no modal verb; it records requests and notes in
 * the Deck instead. error_of returns the exact parse error for each refused form, and "no error"
 * on success. A final test shows the work budget in Limits ending a loop of strict solves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_decks.hpp"
#include "convert.hpp"

namespace {

using brq_st1::builder::FlambementRequest;
using brq_st1::builder::ModeRequest;
using brq_st1::testing::convert;
using brq_st1::testing::kCantilever;
using brq_st1::testing::kColumn;
using brq_st1::testing::error_of;
using brq_st1::testing::Interpreter;

constexpr bool kLenient = true;

// The mode count 2.5 is recorded as ModeRequest{3}, yet every mode is still computed.
TEST(ExecModal, CantileverFrequencyAndSpectrum) {
  Interpreter in(kCantilever + "EXEC MODE 2.5 FREQUENCE 2\n");
  ASSERT_EQ(in.run(), "ok");
  ASSERT_TRUE(in.b.modal_result);
  EXPECT_NEAR(in.b.modal_result->modes.front().omega, 3.51601014, 1e-7);
  EXPECT_EQ(in.b.mode_request, (ModeRequest{3}));
  // Every mode is computed, whatever the count.
  EXPECT_GT(in.b.modal_result->modes.size(), 3u);
  EXPECT_EQ(in.b.model.model.materials.front().rho, 9.81);

  // The spectral response keeps one modal base shear per computed mode.
  Interpreter sp(kCantilever + "EXEC SPECTRE DIR Y AG 0.2 TB 0.15 TC 0.5 TD 2\n");
  ASSERT_EQ(sp.run(), "ok");
  ASSERT_TRUE(sp.b.spectral_response && sp.b.modal_result);
  EXPECT_GT(sp.b.spectral_response->base_shear, 0.0);
  EXPECT_EQ(sp.b.spectral_response->modal_base_shears.size(), sp.b.modal_result->modes.size());

  Interpreter dyn(kCantilever + "EXEC DYNAM MASSE PROPRE\n");
  ASSERT_EQ(dyn.run(), "ok");
  EXPECT_TRUE(dyn.b.modal_result);
}

TEST(ExecModal, LenientModalVerbsRunNothing) {
  // The note names the verb in normalized capitals: "masse propre" reads EXEC MASSE, and the
  // spectrum form reads EXEC SPECTRE DIR.
  const std::string note_tail =
      " is not run by the converter -- its modal/spectral result would not reach the script; call "
      "m.modal_analysis() in the script.";
  // No density: a modal run could only fail, and the script would be lost.
  const std::string massless = "OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 1 0\nBARRE 1 1 2\nCARA 1 SX 1 IZ 1\nCONS 1 E 1\nAPPUI 1 DX DY RZ\n";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"EXEC DYNAM", "EXEC DYNAM" + note_tail},
      {"EXEC masse propre", "EXEC MASSE" + note_tail},
      {"EXEC SPECTRE DIR X AG 1 TB 1 TC 1 TD 1", "EXEC SPECTRE DIR" + note_tail},
  };
  for (const auto& [command, note] : cases) {
    const auto c = convert(massless + command, kLenient);
    ASSERT_TRUE(c.deck) << command << ": " << c.error;
    EXPECT_EQ(c.deck->notes, std::vector<std::string>{note}) << command;
  }
  // The syntax is still checked.
  EXPECT_EQ(error_of("EXEC MASSE 3", kLenient),
            "parse error: line 1: malformed exec dynam: unexpected token Number(3.0, true) (only MASSE/PROPRE may "
            "follow)");
  // Even in lenient mode, a spectrum without TD is rejected as a parse error.
  EXPECT_EQ(error_of("EXEC SPECTRE DIR X AG 1 TB 1 TC 1", kLenient),
            "parse error: line 1: malformed exec spectre: missing TD <value>");
  // Strict, the same massless model fails the run.
  EXPECT_NE(error_of(massless + "EXEC DYNAM").find("malformed exec dynam: "), std::string::npos);
}

// The request holds the mode count (default 2), an optional constant-case position and the
// variable-case position. CHARG 2 is position 1, and METHODE 1 leaves the request unchanged. In
// the CTE form, case 2 is the constant at position 1 and case 1 the variable at position 0.
TEST(ExecBuckling, PinnedColumnWithAndWithoutConstantLoad) {
  const std::vector<std::tuple<std::string, double, FlambementRequest>> cases{
      {"EXEC FLAMBEMENT", 9.869928, {2, std::nullopt, 0}},
      {"EXEC FLAMBEMENT 3 VAR CHARG 1 METHODE 1", 9.869928, {3, std::nullopt, 0}},
      {"EXEC FLAMBEMENT CHARG 2", 9.869928 / 3, {2, std::nullopt, 1}},
      // Buckling under case 2 plus lambda times case 1.
      {"EXEC FLAMBEMENT CTE CHARG 2 VAR CHARG 1", 6.869928, {2, 1, 0}},
  };
  for (const auto& [command, lambda, request] : cases) {
    Interpreter in(kColumn + command + "\n");
    ASSERT_EQ(in.run(), "ok") << command;
    ASSERT_TRUE(in.b.buckling_factors && !in.b.buckling_factors->empty()) << command;
    EXPECT_NEAR(in.b.buckling_factors->front(), lambda, 2e-6) << command;
    EXPECT_EQ(in.b.flambement_request, request) << command;
  }
  // Leniently, a COMB reference falls back to the default request with one note, where the strict
  // path refuses it.
  const auto c = convert(kColumn + "EXEC FLAMBEMENT VAR COMB 4", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->flambement_request, (FlambementRequest{2, std::nullopt, 0}));
  EXPECT_EQ(c.deck->notes.size(), 1u);
}

// REPONSE TOUT expands to the one REPONSE block (2), 7 is kept as given, and 2.9 becomes 2.
// Repeating EXEC SURCH adds no second note. EXEC, MODE, PHASAGE, the spectrum and the plain
// HISTORIQUE forms add no notes either, which leaves four.
TEST(Exec, LenientRecordsAndNotes) {
  const std::string accels = "ACCELEROGRAMME 4\nFIN\nACCELEROGRAMME 6\nFIN\n";
  const auto c = convert(accels + "SPECTRE 2 REPONSE\nSPECTRE 1\nFIN\nEXEC SPECTRE REPONSE TOUT\nEXEC SPECTRE REPONSE 7\n"
                         "EXEC SPECTRE REPONSE 2.9\nEXEC HISTORIQUE TEMPS ACC 1 A 3\nEXEC HISTORIQUE TOUT\n"
                         "EXEC MODE\nEXEC PHASAGE\nEXEC\nEXEC SURCH\nEXEC SURCH\nEXEC Calcul\nEXEC INCENDIE\n"
                         "EXEC HISTORIQUE CONVOI 1\n",
                         kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->spectre_responses, (std::vector<std::int64_t>{2, 7, 2}));
  EXPECT_EQ(c.deck->historique_accels, (std::vector<std::int64_t>{4, 6}));
  EXPECT_EQ(c.deck->mode_request, ModeRequest{});
  ASSERT_EQ(c.deck->notes.size(), 4u);
  EXPECT_EQ(c.deck->notes[0],
            "EXEC SURCH deferred -- uplift / compression-only-support analysis is not wired in the converter.");
  EXPECT_EQ(c.deck->notes[1], "EXEC CALCUL deferred -- unrecognized analysis verb in the converter.");
  EXPECT_EQ(c.deck->notes[2].rfind("EXEC INCENDIE deferred", 0), 0u);
  EXPECT_EQ(c.deck->notes[3].rfind("EXEC HISTORIQUE CONVOI/CHARGE", 0), 0u);

  // With no ACCELEROGRAMME or SPECTRE blocks, HISTORIQUE and REPONSE TOUT each record an empty
  // list.
  const auto empty = convert("EXEC HISTORIQUE\nEXEC SPECTRE REPONSE TOUT", kLenient);
  ASSERT_TRUE(empty.deck) << empty.error;
  EXPECT_EQ(empty.deck->historique_accels, std::vector<std::int64_t>{});
  EXPECT_TRUE(empty.deck->spectre_responses.empty());
}

TEST(Exec, Refusals) {
  const std::string d = "OPTION PLANE\nNOEUD 1 0 0\nCHARG 1\nFIN\n";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"EXEC 3", "malformed exec: expected an analysis verb keyword, got Number(3.0, true)"},
      {"EXEC MODE 4 SHIFT 2", "malformed exec mode: unexpected token 'shift' in EXEC MODE"},
      {"EXEC MODE 4 5", "malformed exec mode: expected METHODE/FREQUENCE/RATIO/AVANCE, got Some(Number(5.0, true))"},
      {"EXEC MODE -2", "malformed exec mode: expected METHODE/FREQUENCE/RATIO/AVANCE, got Some(Minus)"},
      {"EXEC SPECTRE REPONSE 1",
       "malformed exec spectre: EXEC SPECTRE REPONSE references SPECTRE/AMORTISSEMENT block definitions not parsed on "
       "the strict interpreter path; only EXEC SPECTRE DIR ... (EC8 design) is wired"},
      {"EXEC SPECTRE AG 0.2", "malformed exec spectre: missing DIR <X|Y|Z>"},
      {"EXEC SPECTRE DIR X TB 1 TC 1", "malformed exec spectre: missing AG <value>"},
      {"EXEC SPECTRE DIR W AG 1", "malformed exec spectre: DIR must be X, Y or Z, got 'w'"},
      {"EXEC SPECTRE AG 1 DIR", "malformed exec spectre: DIR needs X, Y or Z"},
      {"EXEC SPECTRE DIR X ZETA 2", "malformed exec spectre: unknown keyword 'zeta'"},
      {"EXEC SPECTRE DIR X ZETA", "malformed value: expected a numeric value but the command ended early"},
      {"EXEC SPECTRE DIR X 2", "malformed exec spectre: expected a keyword, got Some(Number(2.0, true))"},
      {"EXEC FLAMBEMENT 2 3", "malformed exec flambement: expected METHODE/CTE/VAR/CHARG, got Some(Number(3.0, true))"},
      {"EXEC FLAMBEMENT FOO", "malformed exec flambement: unexpected token 'foo' in EXEC FLAMBEMENT"},
      {"EXEC FLAMBEMENT CTE 1", "malformed exec flambement: expected a CHARG/COMB/ETAT/PHASAGE source, got "
                                "Some(Number(1.0, true))"},
      {"EXEC FLAMBEMENT VAR ZZ 1", "malformed exec flambement: unknown FLAMBEMENT source 'zz'"},
      {"EXEC FLAMBEMENT CHARG 99", "malformed exec flambement: unknown reference load case 99"},
      {"EXEC FLAMBEMENT VAR COMB 4",
       "malformed exec flambement: EXEC FLAMBEMENT COMB reference (id 4) deferred -- only a CHARG buckling reference "
       "is converted today; supply the component via the brasquel buckling API."},
      {"EXEC HISTORIQUE", "malformed exec: EXEC HISTORIQUE (direct time integration) is not wired on the strict "
                          "interpreter path; reach it via the legacy-deck converter"},
      {"EXEC DECOL", "malformed exec: EXEC DECOL (uplift / compression-only supports) is not wired: the builder "
                     "cannot emit Unilateral supports yet; refusing to fall back to a static solve"},
      {"EXEC Calcul", "malformed exec: unknown EXEC verb 'calcul' (expected CHARG, FLAMBEMENT, DYNAM/MASSE or SPECTRE)"},
      {"EXEC PHASAGE", "malformed exec: unknown EXEC verb 'phasage' (expected CHARG, FLAMBEMENT, DYNAM/MASSE or SPECTRE)"},
      {"EXEC INCENDIE", "malformed exec: unknown EXEC verb 'incendie' (expected CHARG, FLAMBEMENT, DYNAM/MASSE or "
                        "SPECTRE)"},
  };
  for (const auto& [command, message] : cases)
    EXPECT_EQ(error_of(d + command), "parse error: line 5: " + message) << command;
  // The lenient mode checks the same syntax.
  EXPECT_EQ(error_of(d + "EXEC FLAMBEMENT CHARG 99", kLenient),
            "parse error: line 5: malformed exec flambement: unknown reference load case 99");
  // A failed solve is the analysis error's text.
  EXPECT_NE(error_of(d + "EXEC").find("parse error: line 5: malformed exec: "), std::string::npos);
}

// Each strict analysis charges the size of its model, so a loop of solves ends on the budget.
TEST(Exec, StrictAnalysesSpendTheWorkBudget) {
  // 150 looped solves exceed 2000 steps while 60 fit. Each loop step with its solve of kColumn
  // therefore costs more than 2000/150 ≈ 13 and at most 2000/60 ≈ 33 steps.
  brq_st1::Limits limits;
  limits.work_budget = 2000;
  const auto error = error_of(kColumn + "FAIRE I = 1, 150 << EXEC >>", false, brq_st1::testing::spatiale_par(), limits);
  EXPECT_NE(error.find("the deck exceeds 2000 interpreter steps"), std::string::npos) << error;
  EXPECT_EQ(error_of(kColumn + "FAIRE I = 1, 60 << EXEC >>", false, brq_st1::testing::spatiale_par(), limits),
            "no error");
}

}  // namespace
