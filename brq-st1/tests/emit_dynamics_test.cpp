/*
 * Checks the Python the emitter writes for the dynamic sections: the modal response-spectrum
 * combination of EXEC SPECTRE REPONSE, the time histories of EXEC HISTORIQUE, and the RESU and
 * SORTIE output prints. Most tests fill a Deck by hand and call one emit function with a
 * ScriptNames that records which script names earlier sections bound or skipped. names_after_solve
 * gives the names that exist once the static solve is written, and a section reads only names it
 * finds there. Expected scripts are compared in full, so every note, label and number format is
 * fixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "brq_st1/ascii.hpp"
#include "convert.hpp"

namespace {

using namespace brq_st1::emit;
using brq_st1::builder::Accelerogram;
using brq_st1::builder::DampingDef;
using brq_st1::builder::Deck;
using brq_st1::builder::Ec8Shape;
using brq_st1::builder::ResponseDef;
using brq_st1::builder::SpectrumComponent;
using brq_st1::builder::SpectrumDef;
using brq_st1::builder::TableShape;
using brq_st1::testing::convert;

const std::string kSpectreHeader =
    "\n# ===== EXEC SPECTRE REPONSE -- modal response-spectrum combination (manual s.10.5-10.6) =====\n";
const std::string kHistHeader = "\n# ===== EXEC HISTORIQUE -- linear-elastic time history (manual s.10.7-10.8) =====\n";
// This note is written when the deck has no damping sets; the Rayleigh pair is then 0, 0, as in
// the second historique case.
const std::string kUndamped =
    "# NOTE: no AUTOMATIQUE (Rayleigh) AMORTISSEMENT set found; the time history runs undamped (alpha=beta=0). The "
    "legacy solver requires structural damping for a forced/seismic history.\n";

// The fields show in the emitted call as ag=2, s=1.2, tb=0.15, tc=0.5, td=2 and the given eta.
SpectrumComponent elastic(std::uint8_t direction, double eta = 1.0) {
  return {Ec8Shape{false, 2, 1.2, 0.15, 0.5, 2, eta, 0.2}, false, direction};
}

// A deck whose model has a mass: one material with a density.
Deck massive_deck() {
  Deck deck;
  deck.model.materials.push_back({1, std::nullopt, 1.0, 0.2, 2.5, 9.81, std::nullopt});
  return deck;
}

// The spectral section after the MODE section, which ran when the deck asks for it.
std::string spectre(const Deck& deck) {
  std::string out;
  auto names = brq_st1::testing::names_after_solve();
  // When the deck asks for MODE, modal counts as already bound, so the section writes neither its
  // own modal_analysis line nor the _finite check on it.
  if (deck.mode_request) names.bind("modal");
  emit_spectre_reponse(out, deck, names);
  return out;
}

std::string historique(const Deck& deck) {
  std::string out;
  auto names = brq_st1::testing::names_after_solve();
  emit_historique(out, deck, names);
  return out;
}

// `import math` and the script's _finite helper, as the first section that needs them writes
// them.
std::string helper() {
  std::string out;
  ScriptNames names;
  // A fresh ScriptNames makes finite_result write the import and the helper definition. The
  // expected texts place this at the point where the section under test first needs _finite.
  finite_result(out, names, "0", "");
  return out;
}

// A vertical sub-spectrum serves y only in a plane model; elsewhere the y weight finds none.
TEST(EmitSpectre, DirectionOfTheVerticalSubSpectrum) {
  Deck deck = massive_deck();
  deck.spectra = {SpectrumDef{{elastic(3)}, 4}};
  // ResponseDef is read here as id, spectrum, x, y and z POND weights, then rule. Response 1
  // weighs y by 1 with rule 1, which gives srss.
  deck.responses = {ResponseDef{1, 4, 0, 1, 0, 1}};
  deck.spectre_responses = {1};
  deck.exec_lines.responses = {40};
  // In a plane model the vertical sub-spectrum serves y, so spectrum_4_1 is built, and even a
  // single term goes through math.hypot.
  deck.model.option = brq_model::AnalysisOption::Plane;
  EXPECT_EQ(spectre(deck), kSpectreHeader + "modal = _deck_ids(m.modal_analysis)\n" + helper() +
                               "_finite(modal.frequencies() + modal.periods(), \"the modal analysis of EXEC "
                               "SPECTRE REPONSE on line 40\")\nxi_resp = 0.05\nresp_base = {}\n"
                               "spectrum_4_1 = brasquel.Spectrum.ec8_elastic(ag=2, s=1.2, tb=0.15, tc=0.5, td=2, eta=1)\n"
                               "_r1 = modal.response_spectrum(1, spectrum_4_1, xi=xi_resp, rule=\"srss\")\n"
                               "resp_base[1] = _finite(math.hypot(1*_r1[0]), \"SPECTRE 1 REPONSE (EXEC SPECTRE "
                               "REPONSE on line 40)\")\n"
                               "print(\"response 1 base shear (spectre 4, srss):\", resp_base[1])\n");
  // In space the same spectrum has nothing for y, so the response is dropped with a note. modal is
  // already bound and nothing needs _finite, so neither the analysis nor the helper is written.
  deck.model.option = brq_model::AnalysisOption::Spatiale;
  deck.mode_request = brq_st1::builder::ModeRequest{};
  EXPECT_EQ(spectre(deck), kSpectreHeader +
                               "xi_resp = 0.05\nresp_base = {}\n"
                               "# NOTE: SPECTRE 4 declares no sub-spectrum for direction y; the POND y contribution of "
                               "response 1 is skipped (a wrong-axis ordinate would be silently wrong).\n");
}

// Two responses on one spectrum and direction define its variable once; eta 1 becomes the
// damping correction of the deck's xi; CQC sums the weighted terms, LIN is SRSS with a note.
TEST(EmitSpectre, SharedSpectrumEtaAndRules) {
  Deck deck = massive_deck();
  deck.spectra = {SpectrumDef{{elastic(0), elastic(3, 1.3)}, 2}};
  // Response 5 weighs x by 1 and z by 0.3 with rule 2 (cqc), which is written as the plain sum
  // 1*_r0 + 0.3*_r2. Response 6 weighs x by 2 with rule 0 (LIN), which is written as srss after a
  // note.
  deck.responses = {ResponseDef{5, 2, 1, 0, 0.3, 2}, ResponseDef{6, 2, 2, 0, 0, 0}};
  deck.damping_sets = {DampingDef{0, 0.4, 0.001, 1, 1}, DampingDef{1, 0.05, 0, 2, 2},
                       DampingDef{2, 0.12, 0, 3, 1}};
  deck.spectre_responses = {5, 6, 8};
  deck.exec_lines.responses = {30, 31, 31};
  deck.mode_request = brq_st1::builder::ModeRequest{};
  // xi_resp is 0.1, that is 10 %, and the expected eta is sqrt(10/(5+10)) = sqrt(10/15), about
  // 0.816. The 1.3 of the other sub-spectrum is kept as given.
  const auto eta = py_num(std::sqrt(10.0 / 15.0));
  EXPECT_EQ(spectre(deck),
            kSpectreHeader +
                "# NOTE: the deck's AMORTISSEMENT sets give different modal damping ratios (the legacy solver would "
                "form a per-mode strain-energy composite); the converter uses a single representative xi for the "
                "CQC.\nxi_resp = 0.1\nresp_base = {}\n"
                "spectrum_2_0 = brasquel.Spectrum.ec8_elastic(ag=2, s=1.2, tb=0.15, tc=0.5, td=2, eta=" +
                eta +
                ")\n_r0 = modal.response_spectrum(0, spectrum_2_0, xi=xi_resp, rule=\"cqc\")\n"
                "spectrum_2_2 = brasquel.Spectrum.ec8_elastic(ag=2, s=1.2, tb=0.15, tc=0.5, td=2, eta=1.3)\n"
                "_r2 = modal.response_spectrum(2, spectrum_2_2, xi=xi_resp, rule=\"cqc\")\n" +
                helper() +
                "resp_base[5] = _finite(1*_r0[0] + 0.3*_r2[0], \"SPECTRE 5 REPONSE (EXEC SPECTRE REPONSE on "
                "line 30)\")\n"
                "print(\"response 5 base shear (spectre 2, cqc):\", resp_base[5])\n"
                "# NOTE: response 6 requested LIN modal combination; brasquel has no linear rule -- using SRSS.\n"
                "_r0 = modal.response_spectrum(0, spectrum_2_0, xi=xi_resp, rule=\"srss\")\n"
                "resp_base[6] = _finite(2*_r0[0], \"SPECTRE 6 REPONSE (EXEC SPECTRE REPONSE on line 31)\")\n"
                "print(\"response 6 base shear (spectre 2, srss):\", resp_base[6])\n"
                "# NOTE: EXEC SPECTRE REPONSE 8 references an undefined response -- skipped.\n");
}

// Spectrum.table refuses non-finite or decreasing periods: the script would stop there and lose
// every section after it, so the response is left out with the reason and the next one runs.
TEST(EmitSpectre, RefusedTablesSkipTheirResponse) {
  const double nan = std::nan("");
  struct Case {
    TableShape table;
    std::string reason;
  };
  // The first table's periods go 0, 0.5, 0.4, and the second holds a NaN, which the note writes as
  // float('nan').
  const std::vector<Case> cases{
      {{{{0, 1}, {0.5, 2}, {0.4, 1}}}, "periods decrease (point 2 has period 0.4 after 0.5)"},
      {{{{0, 1}, {nan, 2}}}, "period float('nan') at point 1 is not finite"},
  };
  for (const auto& c : cases) {
    Deck deck = massive_deck();
    // The table is the x sub-spectrum and the elastic shape the y one. Response 1, weighing x and
    // y, is therefore skipped, while response 2, weighing y only, still runs.
    deck.spectra = {SpectrumDef{{{c.table, false, 1}, elastic(2)}, 3}};
    // Response 4 names the undefined spectrum 9. Response 5 has zero x and y weights and a NaN z
    // weight, which counts as no weight.
    deck.responses = {ResponseDef{1, 3, 1, 1, 0, 1}, ResponseDef{2, 3, 0, 1, 0, 1}, ResponseDef{4, 9, 1, 0, 0, 1},
                      ResponseDef{5, 3, 0, 0, nan, 1}};
    deck.spectre_responses = {1, 2, 4, 5};
    EXPECT_EQ(spectre(deck),
              kSpectreHeader + "modal = _deck_ids(m.modal_analysis)\n" + helper() +
                  "_finite(modal.frequencies() + modal.periods(), \"the modal analysis of EXEC SPECTRE REPONSE "
                  "on line 0\")\nxi_resp = 0.05\nresp_base = {}\n" +
                  "# NOTE: SPECTRE 3 dir x is a table whose " + c.reason +
                  "; Spectrum.table refuses it -- response 1 skipped.\n"
                  "spectrum_3_1 = brasquel.Spectrum.ec8_elastic(ag=2, s=1.2, tb=0.15, tc=0.5, td=2, eta=1)\n"
                  "_r1 = modal.response_spectrum(1, spectrum_3_1, xi=xi_resp, rule=\"srss\")\n"
                  "resp_base[2] = _finite(math.hypot(1*_r1[0]), \"SPECTRE 2 REPONSE (EXEC SPECTRE REPONSE on "
                  "line 0)\")\n"
                  "print(\"response 2 base shear (spectre 3, srss):\", resp_base[2])\n"
                  "# NOTE: response 4 references undefined SPECTRE 9 -- skipped.\n"
                  "# NOTE: response 5 has no POND direction weight -- skipped.\n")
        << c.reason;
  }
  Deck table = massive_deck();
  // Equal periods of 0.5 and 0.5 are not refused, so this table is written as Spectrum.table after
  // the note on what ec8_* can't represent.
  table.spectra = {SpectrumDef{{{TableShape{{{0, 1}, {0.5, 2}, {0.5, 3}}}, true, 0}}, 1}};
  table.responses = {ResponseDef{1, 1, 2, 0, 0, 1}};
  table.spectre_responses = {1};
  EXPECT_NE(spectre(table).find("# NOTE: SPECTRE 1 dir x uses a non-default ALPHA / a 4th corner / the VERTICAL (alpha "
                                "3, no soil S) convention brasquel's ec8_* cannot represent exactly.\n"
                                "spectrum_1_0 = brasquel.Spectrum.table([(0, 1), (0.5, 2), (0.5, 3)])\n"),
            std::string::npos);
}

Accelerogram accel(std::int64_t id, std::vector<std::array<double, 3>> samples, double dt = 0.01,
                   std::uint32_t scheme = 0, double alpha = 0.0) {
  // The fields are built in the order scheme, alpha, samples, id, dt and 2.0. Scheme 0 is emitted
  // as "average" and scheme 2 as "hht".
  return Accelerogram{scheme, alpha, std::move(samples), id, dt, 2.0};
}

TEST(EmitHistorique, Sections) {
  const std::string hist1 =
      "_n = len(force_1[0])\n"
      "(u_1, v_1, a_1, e_1) = _deck_ids(lambda: m.time_history(0.01, force_1, [0.0]*_n, [0.0]*_n, (0.4, 0.001), "
      "\"average\", 0))\n"
      "__brq_solves__.append((\"time_history\", u_1))\n" +
      helper() +
      "th_results[1] = _finite(max((abs(x) for step in u_1 for x in step), default=0.0), \"accelerogram 1 "
      "(EXEC HISTORIQUE on line 12)\")\n"
      "print(\"accelerogram 1 peak |displacement|:\", th_results[1])\n";
  Deck deck = massive_deck();
  deck.damping_sets = {DampingDef{1, 0.05, 0, 1, 1}, DampingDef{0, 0.2, 0.0005, 2, 2}};
  // Accelerogram 1's third components, 1 and -0.5, become _a2 = [2, -1], so each value is doubled
  // by the last field 2.0. Accelerogram 4 has motion in two components, so it gets two
  // seismic_force calls, which are summed step by step.
  deck.accelerograms = {accel(1, {{0, 0, 1}, {0, 0, -0.5}}), accel(2, {{0, 0, 0}}), accel(3, {{1, 0, 0}}, 0.0),
                        accel(4, {{1, 0, 0}, {0, 0.5, 0}}, 0.02, 2, -0.1), accel(5, {{1, 0, 0}}, 0.01, 2, 0.2)};
  // The undefined ids 7 and 9 share one note ahead of the analyses. The rest then run in request
  // order: 1 runs, 2 and 3 are noted, 4 runs and 5 is refused.
  deck.historique_accels = std::vector<std::int64_t>{1, 7, 2, 3, 4, 5, 9};
  deck.exec_lines.historique = 12;
  EXPECT_EQ(historique(deck),
            kHistHeader + "th_results = {}\n" +
                "# NOTE: EXEC HISTORIQUE references undefined accelerogram(s) [7, 9] -- analysis skipped.\n"
                "# accelerogram 1: dt=0.01, scheme=average, Rayleigh C = 0.4*M + 0.001*K\n"
                "_a2 = [2, -1]\n_f2 = m.seismic_force(2, _a2)\nforce_1 = _f2\n" +
                hist1 +
                "# NOTE: accelerogram 2 has an all-zero ground motion -- nothing to integrate.\n"
                "# NOTE: accelerogram 3 has no positive PAS_TEMPS (dt=0); the time history is not emitted (a zero "
                "step would freeze the response).\n"
                "# accelerogram 4: dt=0.02, scheme=hht, Rayleigh C = 0.4*M + 0.001*K\n"
                "_a0 = [2, 0]\n_f0 = m.seismic_force(0, _a0)\n_a1 = [0, 1]\n_f1 = m.seismic_force(1, _a1)\n"
                "force_4 = [[sum(v) for v in zip(_f0[k], _f1[k])] for k in range(len(_f0))]\n"
                "_n = len(force_4[0])\n"
                "(u_4, v_4, a_4, e_4) = _deck_ids(lambda: m.time_history(0.02, force_4, [0.0]*_n, [0.0]*_n, (0.4, 0.001), "
                "\"hht\", -0.1))\n__brq_solves__.append((\"time_history\", u_4))\n"
                "th_results[4] = _finite(max((abs(x) for step in u_4 for x in step), default=0.0), "
                "\"accelerogram 4 (EXEC HISTORIQUE on line 12)\")\n"
                "print(\"accelerogram 4 peak |displacement|:\", th_results[4])\n"
                "# NOTE: accelerogram 5 has METHODE 3 ALPHA 0.2 outside [-1/3, 0], where time_history refuses the "
                "HHT scheme; the time history is not emitted.\n");
  // An empty request runs every accelerogram; a request of undefined ids only notes them.
  deck.damping_sets.clear();
  deck.accelerograms.resize(1);
  deck.historique_accels = std::vector<std::int64_t>{};
  // hist1 is reused with its 12-character "(0.4, 0.001)" replaced by "(0, 0)".
  EXPECT_EQ(historique(deck), kHistHeader + "th_results = {}\n" + kUndamped +
                                  "# accelerogram 1: dt=0.01, scheme=average, Rayleigh C = 0*M + 0*K\n"
                                  "_a2 = [2, -1]\n_f2 = m.seismic_force(2, _a2)\nforce_1 = _f2\n" +
                                  std::string(hist1).replace(hist1.find("(0.4, 0.001)"), 12, "(0, 0)"));
  deck.historique_accels = std::vector<std::int64_t>{3};
  EXPECT_EQ(historique(deck), kHistHeader + "th_results = {}\n" +
                                  "# NOTE: EXEC HISTORIQUE references undefined accelerogram(s) [3] -- analysis "
                                  "skipped.\n");
  // With no request at all the section writes nothing, not even its header.
  deck.historique_accels.reset();
  EXPECT_EQ(historique(deck), "");
}

const std::string kOutHeader = "\n# ===== SORTIE / RESU output (manual s.13) =====\n";

// The note for a RESU item whose source is not a CHARG case that the script solved.
std::string unsolved(const std::string& label, const std::string& what) {
  return "# NOTE: RESU " + label + " for " + what +
         " needs a result the converter does not build (only a CHARG solve is emitted); reproduce it from `res` once "
         "you build that source.\n";
}

// Positions count in the script's model: under INCENDIE only its case is kept, so another
// case of the deck reads as not solved rather than as a wrong position.
TEST(EmitOutputs, ResuPrintsAndNotes) {
  const std::string span =
      "OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\nAPPUI 1 DX DY\nAPPUI 3 DY\n"
      "CHARG 4\nNOEUD 2 FY -1\nFIN\nCHARG 7\nNOEUD 2 FY -2\nFIN\n";
  // Of the NOEUD selection only node 2 exists, and it prints once. The last argument 1 is case 7's
  // position in the model, after case 4 at 0. CABLE gets a note, and the analysis items print
  // nothing because the deck asks for no analysis. COMB 1 and the undefined CHARG 5 give one
  // unsolved note for each item.
  const auto c = convert(span +
                             "RESU CHARG 7\nNOEUD 2,9,2\nAPPUI 3\nBARRE 1\nCABLE TOUT\nMODE\nSPECTRE\nHISTORIQUE\n"
                             "FLAMBEMENT\nFIN\nRESU COMB 1\nNOEUD 2\nAPPUI 1\nBARRE 1\nFIN\nRESU CHARG 5\nBARRE 2\nFIN\n",
                         true);
  ASSERT_TRUE(c.deck) << c.error;
  std::string out;
  emit_outputs(out, *c.deck, c.deck->model, ScriptNames{});
  const std::string d = "\"dx\", res.node_disp(nodes[2], \"dx\", 1), \"dy\", res.node_disp(nodes[2], \"dy\", 1), "
                        "\"rz\", res.node_disp(nodes[2], \"rz\", 1)";
  const auto forces = [](const char* x) {
    return std::string("\"n\", res.bar_force_at(bars[1], \"n\", ") + x + ", 1), \"ty\", res.bar_force_at(bars[1], \"ty\", " +
           x + ", 1), \"mz\", res.bar_force_at(bars[1], \"mz\", " + x + ", 1)";
  };
  EXPECT_EQ(out, kOutHeader + "# RESU CHARG 7\nprint(\"RESU CHARG 7 NOEUD 2 disp:\", " + d + ")\n" +
                     "print(\"RESU CHARG 7 APPUI 3 reaction:\", \"dx\", res.reaction(nodes[3], \"dx\", 1), \"dy\", "
                     "res.reaction(nodes[3], \"dy\", 1), \"rz\", res.reaction(nodes[3], \"rz\", 1))\n" +
                     "print(\"RESU CHARG 7 BARRE 1 effort @origin:\", " + forces("0.0") + ")\n" +
                     "print(\"RESU CHARG 7 BARRE 1 effort @end:\", " + forces("1.0") + ")\n" +
                     "# NOTE: RESU CABLE (tendon tension/stress/loss) -- the converted model has no prestress; build "
                     "the cable result surface to extract it.\n" +
                     "# RESU COMB 1\n" + unsolved("COMB 1", "NOEUD displacements") +
                     unsolved("COMB 1", "APPUI reactions") + unsolved("COMB 1", "BARRE forces") + "# RESU CHARG 5\n" +
                     unsolved("CHARG 5", "BARRE forces"));
  // The fire rule keeps case 4 only: case 7 is no longer in the script's `res`.
  auto fire_model = c.deck->model;
  std::erase_if(fire_model.load_cases, [](const auto& lc) { return lc.id != 4; });
  out.clear();
  emit_outputs(out, *c.deck, fire_model, ScriptNames{});
  EXPECT_NE(out.find("# RESU CHARG 7\n" + unsolved("CHARG 7", "NOEUD displacements")), std::string::npos);
}

// An analysis item prints the result its section bound, writes a note in its place when that
// section was skipped, and nothing when the deck never asked for the analysis.
TEST(EmitOutputs, AnalysisItemsReadOnlyWhatTheScriptBound) {
  Deck deck;
  brq_st1::builder::ResuView view;
  for (const auto kind : {brq_output::ir::ItemKind::Mode, brq_output::ir::ItemKind::Spectre,
                          brq_output::ir::ItemKind::Historique, brq_output::ir::ItemKind::Flambement})
    view.items.push_back({kind, brq_output::ir::Selector::every()});
  // The list names 3 twice but prints 3 and 8 once each, in that order.
  view.items.push_back({brq_output::ir::ItemKind::Spectre, brq_output::ir::Selector::list({3, 8, 3})});
  deck.resu_views = {view};
  deck.responses = {ResponseDef{3, 1}, ResponseDef{8, 1}};
  const auto outputs = [&](const ScriptNames& names) {
    std::string out;
    emit_outputs(out, deck, deck.model, names);
    return out;
  };
  // With nothing bound and nothing skipped, each analysis item writes nothing, leaving only the
  // dynamics heading.
  EXPECT_EQ(outputs(ScriptNames{}), kOutHeader + "# RESU (dynamics)\n");
  ScriptNames bound;
  for (const char* name : {"modal", "resp_base", "th_results", "lam"}) bound.bind(name);
  const std::string spectre = "print(\"RESU SPECTRE 3 base shear:\", resp_base.get(3))\n"
                              "print(\"RESU SPECTRE 8 base shear:\", resp_base.get(8))\n";
  // Selector::every() on SPECTRE lists each defined response, 3 and 8, so the same two prints
  // appear for it and for the list item.
  EXPECT_EQ(outputs(bound), kOutHeader + "# RESU (dynamics)\nprint(\"RESU MODE frequencies (Hz):\", modal.frequencies())\n" +
                                spectre +
                                "print(\"RESU HISTORIQUE peak |displacement| per accelerogram:\", th_results)\n"
                                "print(\"RESU FLAMBEMENT lambda:\", lam)\n" + spectre);
  ScriptNames skipped;
  skipped.skip("modal", "EXEC MODE");
  skipped.skip("resp_base", "EXEC SPECTRE REPONSE");
  skipped.bind("th_results");
  skipped.skip("lam", "EXEC FLAMBEMENT");
  const auto note = [](const std::string& reader, const std::string& name, const std::string& section) {
    return "# NOTE: " + reader + " reads `" + name + "`, which the script does not compute (" + section +
           " is skipped above) -- skipped.\n";
  };
  // A skipped name gives a note for each item that reads it, so both SPECTRE items write the same
  // note.
  EXPECT_EQ(outputs(skipped), kOutHeader + "# RESU (dynamics)\n" + note("RESU MODE", "modal", "EXEC MODE") +
                                  note("RESU SPECTRE", "resp_base", "EXEC SPECTRE REPONSE") +
                                  "print(\"RESU HISTORIQUE peak |displacement| per accelerogram:\", th_results)\n" +
                                  note("RESU FLAMBEMENT", "lam", "EXEC FLAMBEMENT") +
                                  note("RESU SPECTRE", "resp_base", "EXEC SPECTRE REPONSE"));
  // Without a selected response the item prints every base shear.
  deck.responses.clear();
  deck.resu_views[0].items = {{brq_output::ir::ItemKind::Spectre, brq_output::ir::Selector::every()}};
  // With no responses defined, every() prints the whole resp_base mapping.
  EXPECT_EQ(outputs(bound), kOutHeader + "# RESU (dynamics)\nprint(\"RESU SPECTRE base shears:\", resp_base)\n");
}

// The words of the line after `title` in a strict deck's output, lower-cased, less the leading
// id words.
std::vector<std::string> header_after(const std::string& output, const std::string& title, std::size_t ids) {
  const auto at = output.find(title + "\n");
  if (at == std::string::npos) return {};
  // The substring runs from just past the title's newline to the next newline, which is the header
  // line under the title.
  std::istringstream line(output.substr(at + title.size() + 1, output.find('\n', at + title.size() + 1) - at - title.size() - 1));
  std::vector<std::string> out;
  for (std::string w; line >> w;) out.push_back(brq_st1::lower_ascii(w));
  // min keeps the erase inside the vector when the line has fewer words than ids.
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(ids, out.size())));
  return out;
}

// The script prints the components the strict tables show: DX DY RZ / N Ty Mz in a plane model,
// DZ RX RY / Tz Mx My in a grillage, all six in space.
TEST(EmitOutputs, PrintsTheComponentsOfTheStrictTables) {
  struct Row {
    const char* option;
    const char* load;
    std::vector<std::string> dofs, forces;
  };
  const std::vector<Row> rows{{"PLANE", "FY", {"dx", "dy", "rz"}, {"n", "ty", "mz"}},
                              {"GRILL", "FZ", {"dz", "rx", "ry"}, {"tz", "mx", "my"}},
                              {"SPATIALE", "FZ", {"dx", "dy", "dz", "rx", "ry", "rz"}, {"n", "ty", "tz", "mx", "my", "mz"}}};
  for (const auto& row : rows) {
    const auto deck = std::string("OPTION ") + row.option +
                      "\nNOEUD 1 0 0 0\nNOEUD 2 5 0 0\nBARRE 1 1 2\nCARA 1 SX 1 IX 1 IY 1 IZ 1\nCONS 1 E 1\n"
                      "APPUI 1 DX DY DZ RX RY RZ\nCHARG 1\nNOEUD 2 " + row.load + " 1\nFIN\n";
    const std::string resu = "RESU CHARG 1\nNOEUD 2\nBARRE 1\nFIN\n";
    // The strict run needs EXEC CHARG to produce its result tables, and the lenient run converts
    // the same RESU into script prints without it.
    const auto strict = convert(deck + "EXEC CHARG\n" + resu);
    ASSERT_TRUE(strict.deck) << strict.error;
    EXPECT_EQ(header_after(strict.deck->output, "NOEUD CHARG 1", 1), row.dofs) << row.option;
    EXPECT_EQ(header_after(strict.deck->output, "EFFORT CHARG 1 (N+ = tension)", 2), row.forces) << row.option;
    const auto lenient = convert(deck + resu, true);
    ASSERT_TRUE(lenient.deck) << lenient.error;
    std::string disp, origin, end;
    for (const auto& w : row.dofs)
      disp += (disp.empty() ? "" : ", ") + ("\"" + w + "\", res.node_disp(nodes[2], \"" + w + "\", 0)");
    for (const auto& w : row.forces) {
      origin += (origin.empty() ? "" : ", ") + ("\"" + w + "\", res.bar_force_at(bars[1], \"" + w + "\", 0.0, 0)");
      end += (end.empty() ? "" : ", ") + ("\"" + w + "\", res.bar_force_at(bars[1], \"" + w + "\", 1.0, 0)");
    }
    std::string out;
    emit_outputs(out, *lenient.deck, lenient.deck->model, ScriptNames{});
    EXPECT_EQ(out, kOutHeader + "# RESU CHARG 1\nprint(\"RESU CHARG 1 NOEUD 2 disp:\", " + disp + ")\n" +
                       "print(\"RESU CHARG 1 BARRE 1 effort @origin:\", " + origin + ")\n" +
                       "print(\"RESU CHARG 1 BARRE 1 effort @end:\", " + end + ")\n")
        << row.option;
  }
}

// A SORTIE name is deck text inside a print literal: it must stay a string, whatever it holds.
TEST(EmitOutputs, SortieNamesStayInsideTheirLiteral) {
  Deck deck;
  // The names include an empty one, one that holds a quote and a #, and one with a backslash and a
  // newline. Each must come back escaped inside its print, and the empty name prints the heading
  // without a colon.
  deck.sortie_names = {"res.txt", "", "x\") ; import os #", "a\\\nb"};
  std::string out;
  emit_outputs(out, deck, deck.model, ScriptNames{});
  EXPECT_EQ(out, kOutHeader +
                     "print(\"=== SORTIE: res.txt ===\")\nprint(\"=== SORTIE ===\")\n"
                     "print(\"=== SORTIE: x\\\") ; import os # ===\")\n"
                     "print(\"=== SORTIE: a\\\\\\nb ===\")\n");
  // A default Deck has no SORTIE names, and then the whole script contains no SORTIE text.
  EXPECT_EQ(deck_to_python(Deck{}).find("SORTIE"), std::string::npos);
}

}  // namespace
