#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "convert.hpp"

namespace {

using brq_st1::builder::Accelerogram;
using brq_st1::builder::DampingDef;
using brq_st1::builder::Ec8Shape;
using brq_st1::builder::ResponseDef;
using brq_st1::builder::SpectrumComponent;
using brq_st1::builder::TableShape;
using brq_st1::testing::convert;
using brq_st1::testing::error_of;

constexpr bool kLenient = true;

SpectrumComponent ec8(bool design, double ag, double soil, double tb, double tc, double td, double q_or_eta,
                      bool nonstandard, std::uint8_t direction, double beta = 0.2) {
  return {Ec8Shape{design, ag, soil, tb, tc, td, q_or_eta, beta}, nonstandard, direction};
}

TEST(Spectre, ComponentLinesAndTables) {
  const std::vector<std::pair<std::string, std::vector<SpectrumComponent>>> cases{
      {"EUROCODE\nHORIZONTAL AX 2.5 S 1.2 PERIODE 0.15 0.5 2", {ec8(false, 2.5, 1.2, 0.15, 0.5, 2, 1, false, 0)}},
      {"EUROCODE REDUIT\nHORIZONTAL AX 2.5 S 1.2 Q 1.5 PERIODE 0.15 0.5 2",
       {ec8(true, 2.5, 1.2, 0.15, 0.5, 2, 1.5, false, 0)}},
      {"EUROCODE REDUIT\nHORIZONTAL AX 2.5 Q 1.5 GAMMA 0.5 PERIODE 0.15 0.5 2",
       {ec8(true, 2.5, 1, 0.15, 0.5, 2, 1.5, true, 0)}},
      {"EUROCODE\nHORIZONTAL AX 2.5 GAMMA 0.5 PERIODE 0.15 0.5 2", {ec8(false, 2.5, 1, 0.15, 0.5, 2, 1, false, 0)}},
      {"VERTICAL AX 2 S 1.2 ST 1.1 PERIODE 0.05 0.15 1", {ec8(false, 2, 1.1, 0.05, 0.15, 1, 1, true, 3)}},
      {"HORIZONTAL Y AX 2 S 1.2 ST 1.1 PERIODE 0.05 0.15 1",
       {ec8(false, 2, 1.2 * 1.1, 0.05, 0.15, 1, 1, false, 2)}},
      {"HORIZONTAL x AX 1 PERIODE 0.1 0.4 2 3", {ec8(false, 1, 1, 0.1, 0.4, 2, 1, true, 1)}},
      {"HORIZONTAL AX 1 ALPHA 3 ETA 0.8 BETA 0.1 PERIODE 0.1 0.4 2",
       {ec8(false, 1, 1, 0.1, 0.4, 2, 0.8, true, 0, 0.1)}},
      {"POND 0.5\nHORIZONTAL AX 3 PERIODE 0.1 0.4 2", {ec8(false, 1.5, 1, 0.1, 0.4, 2, 1, false, 0)}},
      {"HORIZONTAL AX 3 PERIODE 0.1 0.4 2\nPOND 0.5", {ec8(false, 3, 1, 0.1, 0.4, 2, 1, false, 0)}},
      {"EUROCODE REDUIT\nHORIZONTAL Q 2 AX 1 PERIODE 0.1 0.4 2", {ec8(true, 1, 1, 0.1, 0.4, 2, 2, false, 0)}},
      {"ACCELERATION\nPERIODE 0 AX 1 AY 2\nPERIODE 1 AX 3\nPOND 2",
       {{TableShape{{{0, 2}, {1, 6}}}, false, 1},
        {TableShape{{{0, 4}, {1, 0}}}, false, 2},
        {TableShape{{{0, 0}, {1, 0}}}, false, 3}}},
      {"PERIODE 0 AX 1 AY 2\nPERIODE 1 AX 3", {}},
      {"ACCELERATION\nPERIODE 0 AX 1\nEUROCODE", {}},
  };
  for (const auto& [body, expected] : cases) {
    const auto c = convert("SPECTRE 7.5\n" + body + "\nFIN", kLenient);
    ASSERT_TRUE(c.deck) << body << ": " << c.error;
    ASSERT_EQ(c.deck->spectra.size(), 1u) << body;
    EXPECT_EQ(c.deck->spectra[0].id, 8) << body;
    EXPECT_EQ(c.deck->spectra[0].components, expected) << body;
  }
}

TEST(Spectre, ErrorsNotesAndTheStrictMode) {
  const std::vector<std::pair<std::string, std::string>> errors{
      {"SPECTRE 1\n3", "unexpected Some(Number(3.0, true))"},
      {"SPECTRE 1\nPLAFOND 3", "unexpected keyword 'plafond'"},
      {"SPECTRE 1\nPERIODE 0 1", "expected AX/AY/AZ, got Some(Number(1.0, true))"},
      {"SPECTRE 1\nPERIODE 0 AW 1", "unknown ACCELERATION keyword 'aw'"},
      {"SPECTRE 1\nHORIZONTAL 2", "expected a keyword, got Some(Number(2.0, true))"},
      {"SPECTRE 1\nHORIZONTAL TC 2 PERIODE 1 2 3", "unknown EUROCODE keyword 'tc'"},
      {"SPECTRE 1\nHORIZONTAL PERIODE 1 2", "EUROCODE PERIODE needs at least tb tc td, got 2"},
  };
  for (const auto& [deck, message] : errors)
    EXPECT_EQ(error_of(deck, kLenient), "parse error: line 2: malformed spectre: " + message) << deck;
  EXPECT_EQ(error_of("SPECTRE 1\nFIN"), "parse error: line 1: unknown command `spectre`");

  for (const auto& [line, note] : std::vector<std::pair<std::string, bool>>{
           {"BETA 0", false}, {"BETA", false}, {"BETA 30", true}}) {
    const auto c = convert("SPECTRE 1\n" + line + "\nFIN", kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    EXPECT_EQ(c.deck->notes.size(), note ? 1u : 0u) << line;
    if (note) {
      EXPECT_EQ(c.deck->notes[0], "SPECTRE BETA=30 (off-axis local spectrum frame) is not represented -- the converted "
                                  "response spectrum excites along the global axes.");
    }
  }
}

TEST(Reponse, RecordsAndErrors) {
  const std::vector<std::pair<std::string, ResponseDef>> cases{
      {"SPECTRE 1\nPOND X 1 Z 0.3\nCQC", {4, 1, 1, 0, 0.3, 2}},
      {"SPECTRE 2\nLIN\nPOND\nPOND y 2", {4, 2, 0, 2, 0, 0}},
      {"SPECTRE 1.5", {4, 2, 0, 0, 0, 1}},
  };
  for (const auto& [body, expected] : cases) {
    const auto c = convert("SPECTRE 4 reponse\n" + body + "\nFIN", kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    ASSERT_EQ(c.deck->responses.size(), 1u);
    EXPECT_EQ(c.deck->responses[0], expected) << body;
    EXPECT_TRUE(c.deck->spectra.empty());
  }
  const std::vector<std::pair<std::string, std::string>> errors{
      {"CQC\nFIN", "line 3: malformed spectre reponse: response 4 has no SPECTRE reference"},
      {"POND W 1", "line 2: malformed spectre reponse: POND axis must be X/Y/Z, got 'w'"},
      {"POND 1", "line 2: malformed spectre reponse: expected X/Y/Z, got Some(Number(1.0, true))"},
      {"SRSS2", "line 2: malformed spectre reponse: unexpected keyword 'srss2'"},
  };
  for (const auto& [body, message] : errors)
    EXPECT_EQ(error_of("SPECTRE 4 REPONSE\n" + body, kLenient), "parse error: " + message) << body;
  // Left open at the end of the deck: recorded as at FIN, or, without its spectrum, dropped with a note.
  const auto open = convert("SPECTRE 4 REPONSE\nCQC\nSPECTRE 2", kLenient);
  ASSERT_TRUE(open.deck) << open.error;
  EXPECT_EQ(open.deck->responses, (std::vector<ResponseDef>{{4, 2, 0, 0, 0, 2}}));
  const auto dropped = convert("SPECTRE 4 REPONSE\nCQC\nLIN", kLenient);
  ASSERT_TRUE(dropped.deck) << dropped.error;
  EXPECT_TRUE(dropped.deck->responses.empty());
  EXPECT_EQ(dropped.deck->notes, std::vector<std::string>{"SPECTRE 4 REPONSE is still open at the end of the deck "
                                                          "without a SPECTRE reference -- discarded"});
}

TEST(Amortissement, KindsNotesAndErrors) {
  const std::vector<std::pair<std::string, DampingDef>> cases{
      {"", {2, 0.05, 0, 1, 1}},
      {"MODE 1 A 3 KSI 0.02\nMODE 4 KSI 0.05", {1, 0.02, 0, 1, 1}},
      {"MODE KSI 0.02\nENERGIE KSI 0.04", {2, 0.04, 0, 1, 1}},
      {"ENERGIE KSI 0.04\nMODE KSI 0.02", {2, 0.04, 0, 1, 1}},
      {"AUTOMATIQUE RIGIDITE 0.001\nPOND 0.5", {0, 0, 0.001, 1, 0.5}},
      {"AUTOMATIQUE MASSE 0.3 RIGIDITE 0.001 MASSE 0.2", {0, 0.2, 0.001, 1, 1}},
      {"AUTOMATIQUE", {0, 0, 0, 1, 1}},
  };
  for (const auto& [body, expected] : cases) {
    const auto c = convert("AMORTISSEMENT 1\n" + body + (body.empty() ? "" : "\n") + "FIN", kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    ASSERT_EQ(c.deck->damping_sets.size(), 1u);
    EXPECT_EQ(c.deck->damping_sets[0], expected) << body;
  }
  const auto c = convert("AMORTISSEMENT 1\nMODE 1 KSI 0.02\nMODE 2 KSI 0.05\nMODE 3 KSI 0.02\nFIN", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->notes, std::vector<std::string>{"AMORTISSEMENT has per-mode damping (MODE ... KSI varies: 0.02, "
                                                    "0.05, ...) -- the converter uses a single representative modal "
                                                    "xi for the CQC."});
  const std::vector<std::pair<std::string, std::string>> errors{
      {"MODE 1 2 3", "expected KSI <value>"},
      {"AUTOMATIQUE ALPHA 1", "unknown AUTOMATIQUE keyword 'alpha'"},
      {"AUTOMATIQUE 1", "expected MASSE/RIGIDITE, got Some(Number(1.0, true))"},
      {"RAYLEIGH", "unexpected keyword 'rayleigh'"},
  };
  for (const auto& [body, message] : errors)
    EXPECT_EQ(error_of("AMORTISSEMENT 1\n" + body, kLenient), "parse error: line 2: malformed amortissement: " + message);
}

TEST(Accelerogramme, SamplesSchemesAndErrors) {
  const std::vector<std::pair<std::string, Accelerogram>> cases{
      {"ACCELEROGRAMME 2\nPAS_TEMPS 0.01\nMETHODE 3 ALPHA -0.1\nACCELERATION\nAX 0.1 AY 0.05\nAZ 0.2\nREAC\nFIN",
       {2, -0.1, {{0.1, 0.05, 0}, {0, 0, 0.2}}, 2, 0.01, 1}},
      {"ACCELEROGRAM 3\nMETHODE 2.6\nPOND 2\nFIN", {2, 0, {}, 3, 0, 2}},
      {"ACCELEROGRAMME 3\nMETHODE 2 ALPHA 0.3\nACCELERATION\nAX 1 AX 2", {1, 0, {{2, 0, 0}}, 3, 0, 1}},
  };
  for (const auto& [deck, expected] : cases) {
    const auto c = convert(deck, kLenient);
    ASSERT_TRUE(c.deck) << c.error;
    ASSERT_EQ(c.deck->accelerograms.size(), 1u);
    EXPECT_EQ(c.deck->accelerograms[0], expected) << deck;
  }
  const std::vector<std::pair<std::string, std::string>> errors{
      {"AX 0.1", "unexpected keyword 'ax'"},
      {"METHODE 4", "METHODE must be 1/2/3, got 4"},
      {"ACCELERATION\nAX 1 AW 2", "unknown acceleration component 'aw'"},
      {"ACCELERATION\nAX 1 2", "expected ax/ay/az, got Some(Number(2.0, true))"},
  };
  for (const auto& [body, message] : errors) {
    const auto line = std::to_string(2 + std::count(body.begin(), body.end(), '\n'));
    EXPECT_EQ(error_of("ACCELEROGRAMME 1\n" + body, kLenient),
              "parse error: line " + line + ": malformed accelerogramme: " + message);
  }
  const auto c = convert("ACCELEROGRAMME 1\nBETA 15\nBETA 0\nFIN", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->notes, std::vector<std::string>{"ACCELEROGRAMME BETA=15 (off-axis local ground-motion frame) is "
                                                    "not represented -- the converted time history excites along the "
                                                    "global axes."});
}

TEST(DefinitionBlocks, OpenAtTheEndOfTheDeckCloseAsAtFin) {
  const auto c = convert("SPECTRE 1\nACCELERATION\nPERIODE 0 AX 1", kLenient);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->spectra.size(), 1u);
  for (const auto& deck : {"AMORTISSEMENT 3\nMODE KSI 0.03", "ACCELEROGRAMME 3\nACCELERATION\nAX 1"}) {
    const auto d = convert(deck, kLenient);
    ASSERT_TRUE(d.deck) << d.error;
    EXPECT_EQ(d.deck->damping_sets.size() + d.deck->accelerograms.size(), 1u) << deck;
  }
  const auto r = convert("SPECTRE 4 REPONSE\nSPECTRE 1", kLenient);
  ASSERT_TRUE(r.deck) << r.error;
  EXPECT_EQ(r.deck->responses, (std::vector<ResponseDef>{{4, 1, 0, 0, 0, 1}}));
}

}  // namespace
