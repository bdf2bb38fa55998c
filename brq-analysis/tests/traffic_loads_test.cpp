// Road-traffic data: error texts, LM1 loads per lane, notional lanes, degressivity and the worst
// effect of one lane load.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_analysis/traffic/degressivity.hpp"
#include "brq_analysis/traffic/lane_load.hpp"
#include "brq_analysis/traffic/lm1_loads.hpp"
#include "brq_analysis/traffic/traffic_error.hpp"
#include "traffic_fixtures.hpp"

namespace {

using namespace brq_analysis::traffic;
using traffic_fixtures::expect_refusals;
using traffic_fixtures::line_of;
using traffic_fixtures::midspan_moment;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const std::string kClass3 =
    "traffic load system 'EN 1991-2 LM1 class 3' has no bundled primary data; supply it explicitly per the legacy "
    "reference lists class-3 alpha factors only as 'per the legacy .par file' (not in the held primary source); "
    "supply alpha_Q/alpha_q/beta explicitly via EurocodeAlpha (no numbers from memory)";

TEST(TrafficError, EveryVariantCarriesItsTagAndText) {
  expect_refusals({
      {"chargeable width", [] { throw TrafficError::chargeable_width(-1.5); }, 0,
       "carriageway chargeable width = -1.5 m must be finite and > 0 (Fascicule 61 Titre II Art. 2.1)"},
      {"lane count prints given, width, derived", [] { throw TrafficError::lane_count(7.0, 2, 4); }, 1,
       "lane count 4 contradicts Fascicule 61 Titre II Art. 2.2: a chargeable width of 7 m yields 2 lane(s) "
       "(n = floor(width/3), with 5..6 m -> 2); the count is derived, not chosen"},
      {"a1 cell names the class", [] { throw TrafficError::a1_cell(BridgeClass::Deuxieme, 3); }, 2,
       "Fascicule 61 Titre II Art. 4.21 a1 has no cell for class Deuxieme with 3 loaded lane(s) (empty cell - "
       "excluded by the class definition)"},
      {"no held data", [] { throw TrafficError::no_held_data("S", "R"); }, 3,
       "traffic load system 'S' has no bundled primary data; supply it explicitly per R (no numbers from memory)"},
      {"weight length", [] { throw TrafficError::weight_length(2, 3); }, 4,
       "transverse weight vector has 2 entries but the carriageway has 3 lane(s)"},
      {"roulable width repeats the lane width", [] { throw TrafficError::roulable_width(2.5, 3.0); }, 5,
       "EN 1991-2 carriageway roulable width = 2.5 m is below the smallest notional lane (3 m): outside the EC1-2 "
       "Table 4.1 / NA Tableau 1-1 domain (a road carriageway is >= 3 m)"},
      {"LM3 lanes", [] { throw TrafficError::lm3_lanes(2); }, 6,
       "EN 1991-2 LM3 was given 2 designated VS lanes on the longitudinal-IL path (lm3/lm3_custom), which has no "
       "transverse load path and cannot distribute one convoy across lanes without double-counting it; spread the "
       "single special vehicle across the lanes it spans with lm3_surface (place its real wheel footprint on a 2-D "
       "InfluenceSurface), or supply exactly one VS lane here"},
      {"length law", [] { throw TrafficError::length_law(kNaN); }, 7,
       "length law evaluated at loaded length L = NaN m: L must be finite and >= 0 (it is a sum of influence-line "
       "zone lengths, Fascicule 61 Titre II Art. 4.3)"},
      {"empty convoy", [] { throw TrafficError::empty_convoy(); }, 8,
       "convoy lowered to a pattern with no load (no vehicles, or vehicles with no wheels): an empty convoy would "
       "silently return a zero effect (diagnostics, not silence - docs/23 s.6)"},
      {"two-dimensional lane mode", [] { throw TrafficError::two_dimensional_lane_mode("M", "why"); }, 9,
       "lane mode 'M' needs a genuine 2-D transverse load path (why) that the v1 longitudinal-IL + "
       "supplied-transverse-weight substrate cannot place; drive a 2-D InfluenceSurface directly (diagnostics, "
       "not silence - docs/23 s.6)"},
      {"degressivity cell prints scheme, count, table", [] { throw TrafficError::degressivity_cell(3, "S", "T"); },
       10,
       "transverse-degressivity scheme 'S' has no held coefficient for 3 loaded file(s) (T): the table cell is "
       "empty (excluded by the class definition) - no number from memory (docs/23 s.6)"},
      {"remanence fraction", [] { throw TrafficError::remanence_fraction(1.25); }, 11,
       "remanence residual fraction = 1.25 is outside the physical [0, 1] range (0 = no carry-over, 1 = full prior "
       "effect retained); supply a finite fraction in [0, 1] (diagnostics, not silence - docs/23 s.6)"},
      {"lane placement", [] { throw TrafficError::lane_placement(1000, 2.9, 0); }, 12,
       "lane placement needs between 1 and 1000 lanes, but the carriageway (chargeable width 2.9 m) has 0"},
      {"lane weight", [] { throw TrafficError::lane_weight(2, -kInf); }, 13,
       "transverse weight of lane 2 must be finite (got -inf)"},
  });
}

void expect_lane(const LaneLoad& load, double axle, double udl) {
  if (axle == 0.0) {
    EXPECT_TRUE(load.axles.empty());
  } else {
    EXPECT_EQ(load.axles, (std::vector<brq_analysis::Axle>{{0.0, axle}, {1.2, axle}}));
  }
  EXPECT_DOUBLE_EQ(load.udl, udl);
  EXPECT_TRUE(load.segments.empty());
}

TEST(Lm1LaneLoads, TandemsOnTheFirstThreeLanesAndTheirDensities) {
  const auto loads = lm1_lane_loads_from_alphas(EurocodeAlpha::of(EurocodeClass::Class1), {3, 3, 3, 3}, 1.0);
  ASSERT_EQ(loads.size(), 4u);
  expect_lane(loads[0], 300.0, 27.0);
  expect_lane(loads[1], 200.0, 9.0);
  expect_lane(loads[2], 100.0, 9.0);
  expect_lane(loads[3], 0.0, 9.0);
  EXPECT_TRUE(lm1_lane_loads_from_alphas(EurocodeAlpha::of(EurocodeClass::Class1), {}, 1.0).empty());
  // A zero tandem factor leaves no axle at all rather than two of 0 kN.
  EurocodeAlpha no_tandem = EurocodeAlpha::of(EurocodeClass::Class2);
  no_tandem.alpha_q1_tandem = 0.0;
  expect_lane(lm1_lane_loads_from_alphas(no_tandem, {3.0}, 1.0)[0], 0.0, 3.0 * 0.7 * 9.0);
}

TEST(Lm1LaneLoads, DensityCorrectionOnlyForClassesFourToSix) {
  struct Case {
    EurocodeClass traffic_class;
    double chargeable_width;
    double lane1_udl;
  };
  const Case cases[] = {
      {EurocodeClass::Class4, 8.0, 3.0 * 0.75 * 0.58 * 9.0},  // c = 3·2/8
      {EurocodeClass::Class4, 0.0, 3.0 * 1.0 * 0.58 * 9.0},
      {EurocodeClass::Class6, 5.0, 3.0 * 1.2 * 0.21 * 9.0},
      {EurocodeClass::Class2, 8.0, 3.0 * 0.7 * 9.0},
  };
  for (const Case& c : cases) {
    const auto loads = lm1_lane_loads(c.traffic_class, {3.0, 3.0}, c.chargeable_width);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_DOUBLE_EQ(loads[0].udl, c.lane1_udl) << c.chargeable_width;
  }
  const auto class5 = lm1_lane_loads(EurocodeClass::Class5, {3.0, 3.0}, 8.0);
  expect_lane(class5[1], 0.3 * 200.0, 3.0 * 0.75 * 1.3 * 2.5);
}

TEST(Lm1LaneLoads, ClassThreeIsRefusedEverywhere) {
  const EnNotionalLanes lanes = EnNotionalLanes::divide(9.0);
  expect_refusals({
      {"alphas", [] { EurocodeAlpha::of(EurocodeClass::Class3); }, 3, kClass3},
      {"lane loads", [] { lm1_lane_loads(EurocodeClass::Class3, {3.0}, 3.0); }, 3, kClass3},
      {"notional lanes", [&] { en_lm1_loads(lanes, EurocodeClass::Class3); }, 3, kClass3},
      {"degressivity", [] { degressivity_weights(degressivity::EnClass{EurocodeClass::Class3}, 2); }, 3, kClass3},
  });
}

TEST(EnNotionalLanes, TableDivisionAndResidualArea) {
  struct Case {
    double width;
    std::uint64_t count;
    double lane_width, residual;
  };
  const Case cases[] = {
      {3.0, 1, 3.0, 0.0},  {5.39, 1, 3.0, 2.39}, {5.4, 2, 2.7, 0.0},  {5.9, 2, 2.95, 0.0},
      {6.0, 2, 3.0, 0.0},  {9.5, 3, 3.0, 0.5},   {11.99, 3, 3.0, 2.99},
  };
  for (const Case& c : cases) {
    const EnNotionalLanes lanes = EnNotionalLanes::divide(c.width);
    EXPECT_EQ(lanes.roulable_width, c.width);
    EXPECT_EQ(lanes.count, c.count) << c.width;
    EXPECT_DOUBLE_EQ(lanes.lane_width, c.lane_width) << c.width;
    EXPECT_NEAR(lanes.residual_width, c.residual, 1e-12) << c.width;
  }
  const std::string below = " m is below the smallest notional lane (3 m): outside the EC1-2 Table 4.1 / NA "
                            "Tableau 1-1 domain (a road carriageway is >= 3 m)";
  expect_refusals({
      {"below 3 m", [] { EnNotionalLanes::divide(2.99); }, 5, "EN 1991-2 carriageway roulable width = 2.99" + below},
      {"NaN", [] { EnNotionalLanes::divide(kNaN); }, 5, "EN 1991-2 carriageway roulable width = NaN" + below},
      {"infinite", [] { EnNotionalLanes::divide(kInf); }, 5, "EN 1991-2 carriageway roulable width = inf" + below},
      {"more lanes than a carriageway holds", [] { EnNotionalLanes::divide(1e12); }, 12,
       "lane placement needs between 1 and 100000 lanes, but the carriageway (chargeable width 1000000000000 m) "
       "has 333333333333"},
  });
}

TEST(EnLm1Loads, NotionalLanesWithoutCorrectionAndTheResidualStrip) {
  const EnLm1Loads loads = en_lm1_loads(EnNotionalLanes::divide(9.5), EurocodeClass::Class4);
  ASSERT_EQ(loads.lanes.size(), 3u);
  expect_lane(loads.lanes[0], 0.32 * 300.0, 3.0 * 0.58 * 9.0);
  expect_lane(loads.lanes[2], 0.48 * 100.0, 3.0 * 2.09 * 2.5);
  expect_lane(loads.residual, 0.0, 2.09 * 2.5 * 0.5);
  EXPECT_EQ(en_lm1_loads(EnNotionalLanes::divide(6.0), EurocodeClass::Class1).residual.udl, 0.0);
}

TEST(Degressivity, WeightsPerSchemeAndEmptyCells) {
  using namespace degressivity;
  struct Case {
    DegressivityScheme scheme;
    std::uint64_t files;
    std::vector<double> weights;
  };
  const Case cases[] = {
      {None{}, 0, {}},
      {Equal{}, 3, {1.0, 1.0, 1.0}},
      {EnClass{EurocodeClass::Class2}, 1, {0.7}},
      {EnClass{EurocodeClass::Class1}, 3, {1.0, 1.2, 1.2}},
      {EnClass{EurocodeClass::Class6}, 2, {0.21, 0.76}},
      {EnClass{EurocodeClass::Class4}, 0, {}},
      {Fasc61A1{BridgeClass::Premiere}, 4, {0.75, 0.75, 0.75, 0.75}},
      {Fasc61A1{BridgeClass::Premiere}, 7, std::vector<double>(7, 0.7)},
      {Fasc61A1{BridgeClass::Troisieme}, 2, {0.8, 0.8}},
      {Fasc61Bc{BridgeClass::Premiere}, 1, {1.2}},
      {Fasc61Bc{BridgeClass::Premiere}, 3, {0.95, 0.95, 0.95}},
      {Fasc61Bc{BridgeClass::Deuxieme}, 2, {1.0, 1.0}},
  };
  for (const Case& c : cases) EXPECT_EQ(degressivity_weights(c.scheme, c.files), c.weights) << c.files;

  const std::string a1 = "transverse-degressivity scheme 'Fascicule61 System A (a1)' has no held coefficient for ";
  const std::string bc = "transverse-degressivity scheme 'Fascicule61 System B (bc)' has no held coefficient for ";
  const std::string rest = ": the table cell is empty (excluded by the class definition) - no number from memory "
                           "(docs/23 s.6)";
  expect_refusals({
      {"a1 class 2, three files", [] { degressivity_weights(Fasc61A1{BridgeClass::Deuxieme}, 3); }, 10,
       a1 + "3 loaded file(s) (Fascicule 61 Titre II art. 4.21 a1 table)" + rest},
      {"bc class 1, no file", [] { degressivity_weights(Fasc61Bc{BridgeClass::Premiere}, 0); }, 10,
       bc + "0 loaded file(s) (Fascicule 61 Titre II art. 5.22 bc table)" + rest},
      {"bc class 3, five files", [] { degressivity_weights(Fasc61Bc{BridgeClass::Troisieme}, 5); }, 10,
       bc + "5 loaded file(s) (Fascicule 61 Titre II art. 5.22 bc table)" + rest},
  });
}

TEST(LaneLoadWorstOn, UniformLoadOnEachSignedZonePlusTheMovingGroup) {
  // Class 1 lane 1 (3 m) on the 20 m mid-span moment: the tandem straddling mid-span gives
  // 300·(4.7 + 4.7) = 2820 and the UDL 27 kN/m × 50 = 1350.
  const LaneLoad lane1 = lm1_lane_loads(EurocodeClass::Class1, {3.0}, 3.0)[0];
  const auto [max, min] = lane1.worst_on(midspan_moment(), 106);
  EXPECT_NEAR(max, 4170.0, 1e-9);
  EXPECT_EQ(min, 0.0);

  // UDL only on a line of positive area 2 and negative area −0.5.
  const auto line = line_of({0.0, 2.0, 3.0}, {2.0, 0.0, -1.0});
  EXPECT_EQ((LaneLoad{{}, {}, 9.0}.worst_on(line, 10)), std::make_pair(18.0, -4.5));

  // A loaded segment moves too: 10 kN/m over [8, 12] covers 2·(4 + 5)/2·2 = 18 of the area.
  const LaneLoad segment{{}, {{0.0, 4.0, 40.0}}, 0.0};
  const auto [s_max, s_min] = segment.worst_on(midspan_moment(), 20);
  EXPECT_NEAR(s_max, 180.0, 1e-9);
  EXPECT_EQ(s_min, 0.0);
}

}  // namespace
