// Transverse lane placement: independent files, the lane modes, the lane-numbering searches and
// the EN notional-lane LM1 placement.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "brq_analysis/fascicule61/pattern_extreme.hpp"
#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_analysis/traffic/en_lm1_placement.hpp"
#include "brq_analysis/traffic/lane_placement.hpp"
#include "brq_analysis/traffic/traffic_error.hpp"
#include "traffic/assignment_value.hpp"
#include "traffic_fixtures.hpp"
#include "brq_testing/cpu_clock.hpp"

namespace {

using namespace brq_analysis::traffic;
using brq_analysis::InfluenceLine;
using traffic_fixtures::line_of;
using traffic_fixtures::midspan_moment;
using traffic_fixtures::plus_ten_minus_four;

Carriageway lanes_of(double width) { return Carriageway::create({1, 2}, BridgeClass::Premiere, width); }

LaneLoad udl(double q) { return LaneLoad{{}, {}, q}; }

std::string refusal(const std::function<void()>& f) { return test_support::error_text<TrafficError>(f); }

TEST(IndependentFiles, WeightedAdversePartsOfEveryLane) {
  // Per lane (10, −4); weights (1, −0.5): max 10 + 2, min −4 − 5.
  const GoverningPlacement g =
      worst_lane_placement(plus_ten_minus_four(), lanes_of(6.0), udl(1.0), std::vector<double>{1.0, -0.5}, 10);
  EXPECT_EQ(g.weights, (std::vector<double>{1.0, -0.5}));
  EXPECT_EQ(g.per_lane, (std::vector<std::pair<double, double>>{{10.0, -4.0}, {10.0, -4.0}}));
  EXPECT_EQ(g.max, 12.0);
  EXPECT_EQ(g.min, -9.0);
  // Without weights every lane counts once; the per-lane form takes one load per lane.
  const GoverningPlacement ones =
      worst_lane_placement_per_lane(plus_ten_minus_four(), lanes_of(9.0), {udl(1.0), udl(0.5), udl(-1.0)},
                                    std::nullopt, 10);
  EXPECT_EQ(ones.weights, (std::vector<double>{1.0, 1.0, 1.0}));
  EXPECT_EQ(ones.max, 10.0 + 5.0 + 4.0);
  EXPECT_EQ(ones.min, -4.0 - 2.0 - 10.0);
}

TEST(LanePlacementRefusals, CarriagewayWithoutLanesAndLengthsBeforeAnySweep) {
  const InfluenceLine il = plus_ten_minus_four();
  const Carriageway none = lanes_of(2.9);
  const Carriageway two = lanes_of(6.0);
  const std::string without = "lane placement needs between 1 and 100000 lanes, but the carriageway (chargeable "
                              "width 2.9 m) has 0";
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string text;
  };
  const Case cases[] = {
      {"one load, no lanes", [&] { worst_lane_placement(il, none, udl(1.0), std::nullopt, 4); }, without},
      {"per lane, no lanes", [&] { worst_lane_placement_per_lane(il, none, {}, std::nullopt, 4); }, without},
      {"cumul mode, no lanes",
       [&] { place_lanes(il, none, {}, LaneMode::ConvoyFileCumul, std::nullopt, 4); }, without},
      {"checkerboard, no lanes", [&] { place_lanes(il, none, {}, LaneMode::ConvoyDamier, std::nullopt, 4); },
       without},
      {"numbering, no lanes",
       [&] { place_lanes(il, none, {}, LaneMode::ConvoyFileNumbering, std::nullopt, 4); },
       "lane placement needs between 1 and 1000 lanes, but the carriageway (chargeable width 2.9 m) has 0"},
      {"numbering, 1001 lanes",
       [&] {
         place_lanes(il, lanes_of(3003.0), std::vector<LaneLoad>(1001, udl(1.0)), LaneMode::ConvoyFileNumbering,
                     std::nullopt, 4);
       },
       "lane placement needs between 1 and 1000 lanes, but the carriageway (chargeable width 3003 m) has 1001"},
      {"loads not one per lane", [&] { worst_lane_placement_per_lane(il, two, {udl(1.0)}, std::nullopt, 4); },
       "transverse weight vector has 1 entries but the carriageway has 2 lane(s)"},
      {"weights not one per lane",
       [&] { worst_lane_placement(il, two, udl(1.0), std::vector<double>{1.0, 1.0, 1.0}, 4); },
       "transverse weight vector has 3 entries but the carriageway has 2 lane(s)"},
      {"mode, loads before weights",
       [&] {
         place_lanes(il, two, {udl(1.0)}, LaneMode::ConvoyFrontAbreast, std::vector<double>{1.0, 1.0, 1.0}, 4);
       },
       "transverse weight vector has 1 entries but the carriageway has 2 lane(s)"},
      {"numbering weights",
       [&] {
         place_lanes(il, two, {udl(1.0), udl(1.0)}, LaneMode::ConvoyFileNumbering, std::vector<double>{1.0}, 4);
       },
       "transverse weight vector has 1 entries but the carriageway has 2 lane(s)"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.run), c.text) << c.name;
  // The longitudinal modes ignore weights, so they do not check them; 1001 lanes are fine there.
  EXPECT_NO_THROW(place_lanes(il, two, {udl(1.0), udl(1.0)}, LaneMode::ConvoyLongitudinal,
                              std::vector<double>{1.0}, 4));
  EXPECT_NO_THROW(place_lanes(il, lanes_of(3003.0), std::vector<LaneLoad>(1001, udl(1.0)),
                              LaneMode::DistributedVoieCumul, std::nullopt, 4));
}

TEST(LaneModes, EachModeCombinesTheLanesItsOwnWay) {
  const InfluenceLine il = plus_ten_minus_four();
  const Carriageway two = lanes_of(6.0);
  const std::vector<double> weights{1.0, -0.5};
  struct Case {
    const char* name;
    std::vector<LaneLoad> loads;
    LaneMode mode;
    std::optional<std::vector<double>> weights;
    std::vector<double> weights_used;
    double max, min;
  };
  const Case cases[] = {
      // Lanes (10, −4) and (5, −2): the single worst lane, weights ignored.
      {"longitudinal", {udl(1.0), udl(0.5)}, LaneMode::ConvoyLongitudinal, weights, {1.0, 1.0}, 10.0, -4.0},
      {"distributed longitudinal", {udl(0.5), udl(1.0)}, LaneMode::DistributedLongitudinal, std::nullopt,
       {1.0, 1.0}, 10.0, -4.0},
      // Lanes (−10, 4) and (−5, 2) only relieve the maximum and never reach the minimum.
      {"longitudinal, relieving", {udl(-1.0), udl(-0.5)}, LaneMode::ConvoyLongitudinal, std::nullopt, {1.0, 1.0},
       0.0, 0.0},
      {"file cumul", {udl(1.0), udl(0.5)}, LaneMode::ConvoyFileCumul, weights, weights, 10.0 + 1.0, -4.0 - 2.5},
      {"voie cumul", {udl(1.0), udl(0.5)}, LaneMode::DistributedVoieCumul, weights, weights, 11.0, -6.5},
      // The heavier load goes where it counts most: 10·1 + 2·0.5 either way round.
      {"numbering", {udl(1.0), udl(0.5)}, LaneMode::ConvoyFileNumbering, std::vector<double>{0.5, 1.0},
       {0.5, 1.0}, 12.5, -5.0},
      {"numbering, swapped loads", {udl(0.5), udl(1.0)}, LaneMode::ConvoyFileNumbering,
       std::vector<double>{0.5, 1.0}, {0.5, 1.0}, 12.5, -5.0},
      // Side by side: q = 1 − 0.25 on the signed areas.
      {"front abreast", {udl(1.0), udl(0.5)}, LaneMode::ConvoyFrontAbreast, weights, weights, 7.5, -3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GoverningPlacement g = place_lanes(il, two, c.loads, c.mode, c.weights, 8);
    EXPECT_EQ(g.weights, c.weights_used);
    ASSERT_EQ(g.per_lane.size(), 2u);
    EXPECT_EQ(g.per_lane[0], c.loads[0].worst_on(il, 8));
    EXPECT_DOUBLE_EQ(g.max, c.max);
    EXPECT_DOUBLE_EQ(g.min, c.min);
  }
  const std::string two_d = " needs a genuine 2-D transverse load path (";
  EXPECT_EQ(refusal([&] { place_lanes(il, two, {udl(1.0), udl(1.0)}, LaneMode::ConvoyDamier, std::nullopt, 8); }),
            "lane mode 'ConvoyDamier'" + two_d +
                "chargement en damier, GRILL/SPATIALE torsion study (legacy reference)) that the v1 longitudinal-IL "
                "+ supplied-transverse-weight substrate cannot place; drive a 2-D InfluenceSurface directly "
                "(diagnostics, not silence - docs/23 s.6)");
  EXPECT_EQ(refusal([&] {
              place_lanes(il, two, {udl(1.0), udl(1.0)}, LaneMode::DistributedDamier, std::nullopt, 8);
            }),
            "lane mode 'DistributedDamier'" + two_d +
                "chargement en damier de A(l), GRILL/SPATIALE torsion (legacy reference)) that the v1 "
                "longitudinal-IL + supplied-transverse-weight substrate cannot place; drive a 2-D InfluenceSurface "
                "directly (diagnostics, not silence - docs/23 s.6)");
}

TEST(LaneModes, ALaneThatIsNotANumberIsNotPassedOver) {
  // Lane 0's effect is NaN; lane 1 alone would give (10, −4), which must not be reported.
  const InfluenceLine il = plus_ten_minus_four();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<LaneLoad> loads;
    LaneMode mode;
    std::optional<std::vector<double>> weights;
  };
  const Case cases[] = {
      {"longitudinal", {udl(nan), udl(1.0)}, LaneMode::ConvoyLongitudinal, std::nullopt},
      {"longitudinal, NaN last", {udl(1.0), udl(nan)}, LaneMode::DistributedLongitudinal, std::nullopt},
      {"numbering", {udl(nan), udl(1.0)}, LaneMode::ConvoyFileNumbering, std::nullopt},
      {"cumul", {udl(nan), udl(1.0)}, LaneMode::ConvoyFileCumul, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GoverningPlacement g = place_lanes(il, lanes_of(6.0), c.loads, c.mode, c.weights, 8);
    EXPECT_TRUE(std::isnan(g.max)) << g.max;
    EXPECT_TRUE(std::isnan(g.min)) << g.min;
  }
  // A weight that is not a number is the caller's: refused, naming its lane.
  EXPECT_EQ(refusal([&] {
              place_lanes(il, lanes_of(6.0), {udl(1.0), udl(1.0)}, LaneMode::ConvoyFileNumbering,
                          std::vector<double>{1.0, nan}, 8);
            }),
            "transverse weight of lane 2 must be finite (got NaN)");
}

TEST(LaneModes, FrontAbreastMovesTheLanesTogether) {
  // Two lanes with the same 100 kN axle side by side act as one 200 kN axle; each lane alone
  // reports its own 100 kN sweep.
  const InfluenceLine il = line_of({0.0, 3.0, 7.0, 12.0}, {0.0, 2.0, -1.5, 0.5});
  const LaneLoad axle{{{0.0, 100.0}}, {}, 0.0};
  const LaneLoad pair{{{0.0, 200.0}}, {}, 0.0};
  const GoverningPlacement g =
      place_lanes(il, lanes_of(6.0), {axle, axle}, LaneMode::ConvoyFrontAbreast, std::nullopt, 37);
  const auto together = pair.worst_on(il, 37);
  EXPECT_EQ(g.max, together.first);
  EXPECT_EQ(g.min, together.second);
  EXPECT_EQ(g.per_lane[1], axle.worst_on(il, 37));
  // Weighted segments join the same front.
  const LaneLoad seg{{}, {{0.0, 2.0, 10.0}}, 0.0};
  const GoverningPlacement s =
      place_lanes(il, lanes_of(6.0), {seg, seg}, LaneMode::ConvoyFrontAbreast, std::vector<double>{1.0, 0.5}, 37);
  const auto weighted = LaneLoad{{}, {{0.0, 2.0, 15.0}}, 0.0}.worst_on(il, 37);
  EXPECT_DOUBLE_EQ(s.max, weighted.first);
  EXPECT_DOUBLE_EQ(s.min, weighted.second);
}

using en_best_lane_assignment::Assignment;
using en_best_lane_assignment::rec;

TEST(BestLaneAssignment, TiesKeepTheEarlierCandidate) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> rows;
    bool maximise;
    double value;
    Assignment assignment;
  };
  const Case cases[] = {
      {"a row of zeros stays unassigned", {{0.0, 0.0}, {1.0, 2.0}}, true, 2.0, {std::nullopt, 1}},
      {"two equal best columns: the lower", {{3.0, 5.0, 5.0}}, true, 5.0, {1}},
      {"minimising takes the negative", {{-1.0, 0.0}}, false, -1.0, {0}},
      // 4 + nothing ties with 1 + 3: the lower column for row 0 came first.
      {"columns are used once", {{4.0, 1.0}, {3.0, 0.0}}, true, 4.0, {0, std::nullopt}},
      {"minimising leaves the positive out", {{2.0, -3.0}, {-1.0, 5.0}}, false, -4.0, {1, 0}},
      {"no rows", {}, true, 0.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t columns = c.rows.empty() ? 0 : c.rows[0].size();
    std::vector<bool> used(columns, false);
    const auto best = rec(c.rows, columns, 0, used, c.maximise);
    EXPECT_EQ(best.value, c.value);
    EXPECT_EQ(best.assignment, c.assignment);
    EXPECT_EQ(used, std::vector<bool>(columns, false));
  }
}

TEST(BestLaneAssignment, TheAssignmentAttainsTheValueAndFreesItsColumns) {
  // Small whole numbers make many ties; the sum is formed last row first, as the search forms it.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> entry(-3, 3);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t row_count = 1 + trial % 3, columns = row_count + trial % 4;
    std::vector<std::vector<double>> rows(row_count, std::vector<double>(columns));
    for (auto& row : rows) {
      for (double& g : row) g = entry(rng);
    }
    for (const bool maximise : {true, false}) {
      std::vector<bool> used(columns, false);
      used[columns - 1] = trial % 2 == 0;
      const std::vector<bool> before = used;
      const auto best = rec(rows, columns, 0, used, maximise);
      EXPECT_EQ(used, before);
      double sum = 0.0;
      std::vector<bool> taken = before;
      for (std::size_t r = row_count; r-- > 0;) {
        if (!best.assignment[r]) continue;
        const std::size_t c = *best.assignment[r];
        ASSERT_FALSE(taken[c]) << trial;
        taken[c] = true;
        // A column taken for no change in value would break the tie rule.
        EXPECT_NE(rows[r][c], 0.0) << trial;
        sum = rows[r][c] + sum;
      }
      EXPECT_EQ(best.value, sum) << trial;
    }
  }
}

TEST(BestLaneAssignment, CubicSearchAgreesWithTheExhaustiveOne) {
  std::mt19937_64 rng(2026);
  std::uniform_real_distribution<double> value(-50.0, 120.0);
  std::bernoulli_distribution zero(0.2);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<std::vector<double>> plus(6, std::vector<double>(6)), minus(6, std::vector<double>(6));
    const std::vector<double> lane_max{value(rng), value(rng), value(rng), value(rng), value(rng), value(rng)};
    std::vector<double> weights(6);
    for (double& w : weights) w = zero(rng) ? 0.0 : value(rng) / 60.0;
    for (std::size_t j = 0; j < 6; ++j) {
      const double m_min = std::min(0.0, lane_max[j]) - std::abs(value(rng)) / 3.0;
      for (std::size_t k = 0; k < 6; ++k) {
        plus[j][k] = adverse_max(weights[k], lane_max[j], m_min);
        minus[j][k] = adverse_min(weights[k], lane_max[j], m_min);
      }
    }
    std::vector<bool> used(6, false);
    EXPECT_NEAR(detail::best_assignment_value(plus, true), rec(plus, 6, 0, used, true).value, 1e-12) << trial;
    EXPECT_NEAR(detail::best_assignment_value(minus, false), rec(minus, 6, 0, used, false).value, 1e-12) << trial;
    // Arbitrary signs: only the gains that improve on an empty row count.
    for (auto& row : plus) {
      for (double& g : row) g = value(rng);
    }
    EXPECT_NEAR(detail::best_assignment_value(plus, true), rec(plus, 6, 0, used, true).value, 1e-12) << trial;
    EXPECT_NEAR(detail::best_assignment_value(plus, false), rec(plus, 6, 0, used, false).value, 1e-12) << trial;
  }
}

TEST(BestLaneAssignment, CubicSearchSkipsNaNAndFollowsInfinities) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<std::vector<double>>> cases = {
      {{nan, 3.0, 1.0}, {2.0, nan, 5.0}, {nan, nan, nan}},
      {{1.0, inf, 2.0}, {-inf, 4.0, 0.0}, {3.0, 1.0, nan}},
      {{-1.0, -inf, 2.0}, {nan, -3.0, 0.5}, {-2.0, 1.0, -0.5}},
  };
  for (const auto& rows : cases) {
    for (const bool maximise : {true, false}) {
      std::vector<bool> used(3, false);
      EXPECT_EQ(detail::best_assignment_value(rows, maximise), rec(rows, 3, 0, used, maximise).value) << maximise;
    }
  }
}

TEST(BestLaneAssignment, NumberingTwelveLanesTakesLessThanASecond) {
  // The exhaustive search needs ~5·10¹⁰ partial assignments here.
  const Carriageway twelve = lanes_of(36.0);
  std::vector<LaneLoad> loads;
  std::vector<double> weights;
  for (int i = 0; i < 12; ++i) {
    loads.push_back(udl(0.25 * (i + 1)));
    weights.push_back(1.0 - 0.07 * i);
  }
  const brq_testing::CpuStopwatch cpu;
  const GoverningPlacement g =
      place_lanes(plus_ten_minus_four(), twelve, loads, LaneMode::ConvoyFileNumbering, weights, 16);
  EXPECT_LT(cpu.seconds(), 1.0);
  // The heaviest load on the largest weight, and so on down: Σ 2.5·(i + 1)·(1 − 0.07·(11 − i)).
  double expected = 0.0;
  for (int i = 0; i < 12; ++i) expected += 2.5 * (i + 1) * (1.0 - 0.07 * (11 - i));
  EXPECT_NEAR(g.max, expected, 1e-12);
}

TEST(EnLm1Placement, OneNotionalLaneWithItsResidualStrip) {
  // w = 3.5: lane 1 (4170, 0); other-lane density 1.2·2.5·3 = 9 kN/m (450, 0); residual strip
  // 1.2·2.5·0.5 = 1.5 kN/m (75, 0), all on the 20 m mid-span moment.
  const EnNotionalLanes lanes = EnNotionalLanes::divide(3.5);
  const EnLm1Placement p = en_lm1_worst_placement(midspan_moment(), lanes, EurocodeClass::Class1, std::nullopt, 106);
  EXPECT_EQ(p.weights, std::vector<double>{1.0});
  EXPECT_EQ(p.max_numbering, std::vector<std::uint64_t>{1});
  EXPECT_EQ(p.min_numbering, std::vector<std::uint64_t>{0});
  EXPECT_NEAR(p.max, 450.0 + 75.0 + 3720.0, 1e-9);
  EXPECT_NEAR(p.residual_max, 75.0, 1e-12);
  EXPECT_EQ(p.min, 0.0);
  EXPECT_EQ(p.residual_min, 0.0);
  // A reversed weight turns the whole picture over: lane 1 only helps the minimum.
  const EnLm1Placement r =
      en_lm1_worst_placement(midspan_moment(), lanes, EurocodeClass::Class1, std::vector<double>{-1.0}, 106);
  EXPECT_EQ(r.max_numbering, std::vector<std::uint64_t>{0});
  EXPECT_EQ(r.min_numbering, std::vector<std::uint64_t>{1});
  EXPECT_EQ(r.max, 0.0);
  EXPECT_NEAR(r.min, -4245.0, 1e-9);
  EXPECT_NEAR(r.residual_min, -75.0, 1e-12);
}

TEST(EnLm1Placement, LanesGoWhereTheyGainMost) {
  // Three notional lanes: lane 1 (4170), lane 2 (1880 + 450), lane 3 (940 + 450) against the
  // density's 450; the weights rank the positions, so lane r goes to position r.
  const EnNotionalLanes lanes = EnNotionalLanes::divide(9.0);
  const std::vector<double> w{0.2, 1.0, 0.5};
  const EnLm1Placement p = en_lm1_worst_placement(midspan_moment(), lanes, EurocodeClass::Class1, w, 106);
  EXPECT_EQ(p.max_numbering, (std::vector<std::uint64_t>{3, 1, 2}));
  EXPECT_NEAR(p.max, 450.0 * 1.7 + 3720.0 + 0.5 * 1880.0 + 0.2 * 940.0, 1e-9);
  EXPECT_EQ(p.min_numbering, (std::vector<std::uint64_t>{0, 0, 0}));
  EXPECT_EQ(p.min, 0.0);
  EXPECT_EQ(refusal([&] {
              en_lm1_worst_placement(midspan_moment(), lanes, EurocodeClass::Class3, std::vector<double>{1.0}, 4);
            }),
            "transverse weight vector has 1 entries but the carriageway has 3 lane(s)");
  EXPECT_EQ(refusal([&] { en_lm1_worst_placement(midspan_moment(), lanes, EurocodeClass::Class3, std::nullopt, 4); })
                .rfind("traffic load system 'EN 1991-2 LM1 class 3'", 0),
            0u);
}

TEST(EnLm1Placement, PositionCountBoundsTheNumberingSearch) {
  // Without notional lanes nothing would be placed and (0, 0) reported; beyond 1000 the cubic
  // search runs for minutes. Both are refused before the weights are looked at.
  EnNotionalLanes none;
  none.roulable_width = 2.0;
  const std::vector<double> one{1.0};
  EXPECT_EQ(refusal([&] { en_lm1_worst_placement(midspan_moment(), none, EurocodeClass::Class1, one, 4); }),
            "lane placement needs between 1 and 1000 lanes, but the carriageway (chargeable width 2 m) has 0");
  const EnNotionalLanes wide = EnNotionalLanes::divide(3003.0);
  EXPECT_EQ(refusal([&] { en_lm1_worst_placement(midspan_moment(), wide, EurocodeClass::Class1, one, 4); }),
            "lane placement needs between 1 and 1000 lanes, but the carriageway (chargeable width 3003 m) has 1001");
}

TEST(EnLm1Placement, ANaNOrdinateReachesTheResidualToo) {
  // The NaN falls in the negative area, so every minimum and the maxima built on it are NaN.
  const InfluenceLine il = line_of({0.0, 10.0, 20.0}, {0.0, std::numeric_limits<double>::quiet_NaN(), 0.0});
  const EnLm1Placement p = en_lm1_worst_placement(il, EnNotionalLanes::divide(3.5), EurocodeClass::Class1,
                                                  std::nullopt, 10);
  for (const double v : {p.max, p.min, p.residual_max, p.residual_min}) EXPECT_TRUE(std::isnan(v)) << v;
}

}  // namespace
