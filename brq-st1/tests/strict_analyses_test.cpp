#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert.hpp"

namespace {

using brq_st1::testing::convert;
using brq_st1::testing::error_of;
using brq_st1::testing::Interpreter;

// A plane simple span, L = 10 in two bars, EI = 3e5, pinned at 1 and on a roller at 3.
std::string span(const std::string& material = "") {
  return "OPTION PLANE\nNOEUD 1 0 0\nNOEUD 2 5 0\nNOEUD 3 10 0\nBARRE 1 1 2\nBARRE 2 2 3\n"
         "CARA 1 A 2 SX 0.5 IZ 0.01\nCONS 1 A 2 E 3E7 " + material + "\nAPPUI 1 DX DY\nAPPUI 3 DY\n";
}
const std::string kSpan = span();
const std::string kUdl = "CHARG 1\nBARRE 1 A 2 UNI FY -10\nFIN\n";

double scalar(const Interpreter& in, const char* name) { return in.scalar(name).value_or(std::nan("")); }

TEST(StrictStatic, GetReadsTheSolvedSpan) {
  Interpreter in(kSpan + kUdl +
                 "EXEC CHARG 3 4\nGET DEPLA NOEUD 2\nD = $dy\nGET REAC APPUI 1\nR = $dy\nGET EFFORT BARRE 2\nM = $mz\n"
                 "GET DEPLA NOEUD 99\n");
  ASSERT_EQ(in.run(), "ok");
  ASSERT_TRUE(in.b.static_results);
  EXPECT_NEAR(scalar(in, "D"), -4.340278e-3, 1e-9);
  EXPECT_NEAR(scalar(in, "R"), 50.0, 1e-8);
  EXPECT_NEAR(std::abs(scalar(in, "M")), 125.0, 1e-7);
  // The missing node leaves the earlier values and flags the read.
  EXPECT_EQ(scalar(in, "$err"), 1.0);
  EXPECT_EQ(scalar(in, "$mz"), scalar(in, "M"));
}

// RO is a weight density: the strict self-weight deflection equals the script's, whatever g_dyn.
TEST(StrictStatic, SelfWeightIsTheWeightDensity) {
  for (const std::string cons : {"RO 25", "RO 25 G_DYN 10"}) {
    Interpreter in(span(cons) + "CHARG 1\nPOIDS PROPRE\nFIN\nEXEC\nGET DEPLA NOEUD 2\n");
    ASSERT_EQ(in.run(), "ok") << cons;
    EXPECT_NEAR(scalar(in, "$dy"), -5.425347e-3, 1e-9) << cons;
    EXPECT_EQ(scalar(in, "$err"), 0.0);
    // The converter's own model keeps the weight density.
    EXPECT_EQ(in.b.model.model.materials.front().rho, 25.0);
  }
}

TEST(Get, CasesKindsAndErrors) {
  Interpreter in(kSpan + kUdl + "CHARG 2\nNOEUD 2 FY -60\nFIN\nEXEC\n"
                 "GET REAC APPUI 1 CHARG 2\nA = $dy\nGET DEPLA NOEUD 2 CHARG 7\nB = $err\nGET FOO NOEUD 1\nC = $err\n"
                 "GET REAC NOEUD 3 CHARG 1.5\nE = $dy\n");
  ASSERT_EQ(in.run(), "ok");
  EXPECT_NEAR(scalar(in, "A"), 30.0, 1e-8);
  EXPECT_EQ(scalar(in, "B"), 1.0);
  EXPECT_EQ(scalar(in, "C"), 1.0);
  EXPECT_NEAR(scalar(in, "E"), 30.0, 1e-8);  // case 2, rounded from 1.5

  Interpreter none("GET DEPLA NOEUD 1\n");
  ASSERT_EQ(none.run(), "ok");
  EXPECT_EQ(scalar(none, "$err"), 1.0);
  EXPECT_FALSE(none.scalar("$dx"));

  const std::vector<std::pair<std::string, std::string>> errors{
      {"GET DEPLA BARRE 1",
       "malformed get: entity 'barre' does not match kind 'depla' (DEPLA→NOEUD, REAC→APPUI/NOEUD, EFFORT→BARRE)"},
      {"GET EFFORT NOEUD 1",
       "malformed get: entity 'noeud' does not match kind 'effort' (DEPLA→NOEUD, REAC→APPUI/NOEUD, EFFORT→BARRE)"},
      {"GET DEPLA", "malformed get: expected an entity (NOEUD/APPUI/BARRE)"},
      {"GET 3", "malformed get: expected DEPLA/REAC/EFFORT"},
      {"GET DEPLA NOEUD", "malformed value: expected a numeric value but the command ended early"},
  };
  for (const auto& [deck, message] : errors) EXPECT_EQ(error_of(deck), "parse error: line 1: " + message) << deck;
}

TEST(Get, LenientZeroesTheBuffersOnce) {
  const auto c = convert(kSpan + "GET EFFORT BARRE 4\nGET DEPLA BARRE 1\nX = $err + $fz + $n\n", true);
  ASSERT_TRUE(c.deck) << c.error;
  ASSERT_EQ(c.deck->notes.size(), 1u);
  EXPECT_NE(c.deck->notes[0].find("lenient converter does not solve"), std::string::npos);
  Interpreter in("GET EFFORT BARRE 4\n");
  in.b.lenient = true;
  ASSERT_EQ(in.run(), "ok");
  for (const char* name : {"$dx", "$rz", "$n", "$mz", "$fx", "$fz"}) EXPECT_EQ(scalar(in, name), 0.0) << name;
  EXPECT_EQ(scalar(in, "$err"), 1.0);
}

TEST(Ecrire, LinesOfTextsAndNumbers) {
  const auto c = convert("X = 0.001\nEC 'u =' 0.5 'm'\nECRIRE\nECRIRE 1234.5 X 0 -2\nECRIRE -0 1.0000005 2.5E-300 1E300\n");
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->output, "u = 5.000000e-1 m\n\n1.234500e3 1.000000e-3 0.000000e0 -2.000000e0\n"
                            "-0.000000e0 1.000001e0 2.500000e-300 1.000000e300\n");
  // A number ECRIRE cannot write: the expression refuses it first.
  EXPECT_EQ(error_of("ECRIRE 1E308*10"),
            "parse error: line 1: expression evaluated to a non-finite value (division by zero, or sqrt/log of a negative)");
  EXPECT_EQ(error_of("EC 1,2"), "parse error: line 1: unexpected token in expression: Comma");
}

}  // namespace
