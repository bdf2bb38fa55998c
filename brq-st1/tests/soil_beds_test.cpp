#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert.hpp"

namespace {

using brq_model::SoilZone;
using brq_st1::testing::convert;
using brq_st1::testing::error_of;

const std::string kBars = "GENER 9 NOEUD X 0 10\nGENER 8 BARRE DE 1 1 A 2 1\n";
const std::string kPse = "CARA PSE 1 A 4 SX 0.3 IY 0.01 IZ 0.02 ZONE 1 KFX 0 KFY 5000 KFZ 5000 KMX 0 XL 3 ZONE 2 ";

SoilZone zone(double kfx, double kfy, double kfz, double kmx, double x_end) { return {{kfx, kfy, kfz, kmx}, x_end}; }

TEST(CaraPse, ZonesSectionsAndContinuations) {
  auto c = convert(kBars + kPse + "KFY 8000 KFZ 8000");
  ASSERT_TRUE(c.deck) << c.error;
  const std::vector<SoilZone> zones{zone(0, 5000, 5000, 0, 3), zone(0, 8000, 8000, 0, 10)};
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(c.model().bars[b].soil_zones, zones);
    EXPECT_EQ(c.model().bars[b].section, 1);
  }
  EXPECT_TRUE(c.model().bars[4].soil_zones.empty());
  EXPECT_FALSE(c.model().bars[0].soil);
  brq_model::Props p;
  p.sx = 0.3, p.iy = 0.01, p.iz = 0.02;
  EXPECT_EQ(std::get<brq_model::SectionConstant>(c.model().sections.at(0).kind).props, p);

  // Continuation rows act on the last zone; words out of place and unknown words are skipped.
  c = convert(kBars + "CARA PSE 5 KFX 100 ZONE KFY 1 RAIDEUR 7 KFZ 2\nKFZ 9000 SX 4\nCARA 6 SX 1");
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().bars[4].soil_zones, (std::vector<SoilZone>{zone(0, 1, 9000, 0, 10)}));
  EXPECT_EQ(std::get<brq_model::SectionConstant>(c.model().sections.at(0).kind).props, brq_model::Props{});
  c = convert(kBars + "CARA PSE 5 ZONE KFY 1 XL 4\nZONE KMX 3 XL 6\nCARA PSE 5");
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_TRUE(c.model().bars[4].soil_zones.empty());  // the later bed replaces the zones
  EXPECT_EQ(std::get<brq_model::SectionConstant>(c.model().sections.at(0).kind).props, brq_model::Props{});
}

TEST(CaraPse, PlastiqueAndUnknownWordsByMode) {
  const std::string plastic = kBars + "CARA PSE 1 ZONE KFZ 50\nPLASTIQUE NEG KFY 100 KFZ 100\nKFX 1\n";
  auto c = convert(plastic, true);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.model().bars[0].soil_zones, (std::vector<SoilZone>{zone(1, 0, 50, 0, 10)}));
  ASSERT_EQ(c.deck->notes.size(), 1u);
  EXPECT_EQ(c.deck->notes[0].rfind("CARA PSE PLASTIQUE (nonlinear elastoplastic soil spring) deferred", 0), 0u);
  EXPECT_EQ(error_of(plastic), "parse error: line 4: malformed cara pse: PLASTIQUE (elastoplastic soil) cannot be "
                               "converted; the soil would stay elastic");

  // A misspelt modulus: a note in the lenient mode, skipped silently in the strict one.
  const std::string typo = kBars + "CARA PSE 1 ZONE KFZZ 5000 Kfy 2\n2 ZONE KFZZ 1";
  c = convert(typo, true);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_EQ(c.deck->notes, (std::vector<std::string>{"CARA PSE word 'KFZZ' is not recognised -- skipped"}));
  EXPECT_EQ(c.model().bars[0].soil_zones, (std::vector<SoilZone>{zone(0, 2, 0, 0, 10)}));
  c = convert(typo);
  ASSERT_TRUE(c.deck) << c.error;
  EXPECT_TRUE(c.deck->notes.empty());
}

TEST(CaraPse, Errors) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {kPse + "KFY 8000 XL 2", "malformed cara pse: soil zone 2 far edge XL=2 on bar 1 must exceed the previous edge 3"},
      {"CARA PSE 1 ZONE XL 0", "malformed cara pse: soil zone 1 far edge XL=0 on bar 1 must exceed the previous edge 0"},
      {"CARA PSE 1 ZONE ZONE XL 3", "malformed cara pse: soil zone 1 must specify XL (only the last zone may omit it)"},
      {"CARA PSE 1 ZONE XL 12", "no error"},
      {"CARA PSE 9 ZONE", "malformed defor: unknown bar 9"},
      {"CARA PSE\nKFZ 9000", "malformed cara pse: props/ZONE continuation row with no open CARA PSE entity (a CARA PSE "
                            "row must start with a bar list)"},
      {"CARA PSE 1 ZONE KFZ", "malformed value: expected a numeric value but the command ended early"},
  };
  for (const auto& [deck, expected] : cases) {
    const auto error = error_of(kBars + deck);
    EXPECT_NE(error.find(expected), std::string::npos) << deck << "\n" << error;
  }
}

}  // namespace
