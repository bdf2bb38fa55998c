// Vehicles, convoys and LM3: lowering a convoy, the vehicle lane with the accompanying load kept
// clear of its footprint, the carriageway placement and its refusals in order.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "brq_analysis/fascicule61/pattern_extreme.hpp"
#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_analysis/traffic/convoy.hpp"
#include "brq_analysis/traffic/en_lm1_placement.hpp"
#include "brq_analysis/traffic/lane_placement.hpp"
#include "brq_analysis/traffic/lm3.hpp"
#include "brq_analysis/traffic/traffic_error.hpp"
#include "brq_testing/thread_count.hpp"
#include "traffic_fixtures.hpp"

namespace {

using namespace brq_analysis::traffic;
using brq_analysis::InfluenceLine;
using brq_analysis::lm3_with_lm1;
using brq_analysis::fascicule61::ConvoyPattern;
using brq_analysis::fascicule61::pattern_extreme;
using traffic_fixtures::line_of;
using traffic_fixtures::midspan_moment;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Points = std::vector<brq_analysis::Axle>;

// Two spans of 10 m: positive over the first, negative over the second, with a kink.
InfluenceLine two_spans() { return line_of({0.0, 4.0, 10.0, 15.0, 20.0}, {0.0, 3.0, 0.0, -1.5, 0.0}); }

Vehicle two_axle_truck() {
  return Vehicle{"truck", {Axle{{{-0.9, 40.0}, {0.9, 40.0}}, 0.0}, Axle{{{-0.9, 60.0}, {0.9, 60.0}}, 3.0}}};
}

TEST(Convoy, LowersEveryLoadedAxleInConvoyOrder) {
  const Convoy convoy = Convoy::repeated(two_axle_truck(), 2, 10.0);
  ASSERT_EQ(convoy.vehicles.size(), 2u);
  EXPECT_EQ(convoy.vehicles[1].first, 10.0);
  const ConvoyPattern pattern = convoy.to_pattern();
  EXPECT_EQ(pattern.axles, (Points{{0.0, 80.0}, {3.0, 120.0}, {10.0, 80.0}, {13.0, 120.0}}));
  EXPECT_TRUE(pattern.segments.empty());
  // An axle without wheels is skipped, not lowered to a zero point.
  Vehicle gapped = two_axle_truck();
  gapped.axles.insert(gapped.axles.begin() + 1, Axle{{}, 1.5});
  EXPECT_EQ((Convoy{{{5.0, gapped}}}.to_pattern().axles), (Points{{5.0, 80.0}, {8.0, 120.0}}));
}

TEST(Convoy, AConvoyWithoutLoadIsRefused) {
  const std::string empty =
      "convoy lowered to a pattern with no load (no vehicles, or vehicles with no wheels): an empty convoy would "
      "silently return a zero effect (diagnostics, not silence - docs/23 s.6)";
  const Vehicle no_wheels{"bare", {Axle{{}, 0.0}, Axle{{}, 2.0}}};
  const Vehicle cancelling{"zero", {Axle{{{-1.0, 50.0}, {1.0, -50.0}}, 0.0}}};
  const Convoy cases[] = {Convoy::repeated(two_axle_truck(), 0, 10.0), Convoy::repeated(no_wheels, 3, 5.0),
                          Convoy{{{0.0, cancelling}}}};
  for (const Convoy& c : cases) {
    EXPECT_EQ(traffic_fixtures::variant_of([&] { c.to_pattern(); }), TrafficError::EmptyConvoy);
    EXPECT_EQ(test_support::error_text<TrafficError>([&] { c.to_pattern(); }), empty);
  }
}

TEST(Lm3WithLm1, AccompanyingLoadStaysOutOfTheFootprint) {
  // Axles of 100 kN at 0 and 2 m, q = 10 kN/m, no clearance, on the 20 m mid-span moment: at
  // r = 8 (and 10) the axles give 100·(4 + 5) = 900 and the area left outside [8, 10] is 50 − 9.
  const Points axles{{0.0, 100.0}, {2.0, 100.0}};
  const auto [max, min] = lm3_with_lm1(midspan_moment(), axles, 11, 0.0, 10.0);
  EXPECT_DOUBLE_EQ(max, 900.0 + 10.0 * 41.0);
  EXPECT_EQ(min, 0.0);
  // A clearance wider than the whole line leaves nothing for q: the plain moving-load sweep.
  const InfluenceLine il = two_spans();
  EXPECT_EQ(lm3_with_lm1(il, axles, 57, 100.0, 10.0), il.moving_load_extreme(axles, 57));
  EXPECT_EQ(lm3_with_lm1(il, axles, 57, 3.0, 0.0), il.moving_load_extreme(axles, 57));
  // Nothing to move, or nowhere to move it.
  EXPECT_EQ(lm3_with_lm1(il, Points{}, 57, 3.0, 10.0), std::make_pair(0.0, 0.0));
  EXPECT_EQ(lm3_with_lm1(InfluenceLine{}, axles, 57, 3.0, 10.0), std::make_pair(0.0, 0.0));
}

TEST(Lm3VehicleLane, SegmentsCountInTheEffectAndTheFootprint) {
  const InfluenceLine il = two_spans();
  const ConvoyPattern c1{{{0.0, 60.0}, {2.75, 120.0}, {4.1, 120.0}}, {{8.325, 7.75, 640.0}}};
  // With q = 0 the vehicle term is the pattern sweep, with or without segments; 32 intervals of a
  // range that halves exactly keep the positions identical.
  const ConvoyPattern exact{{{0.0, 60.0}, {2.0, 120.0}}, {{4.0, 8.0, 640.0}}};
  const auto sweep = pattern_extreme(il, exact, 32);
  const auto lane = lm3_vehicle_lane_extreme(il, exact, 32, 2.0, 0.0);
  EXPECT_NEAR(lane.first, sweep.first, 1e-12 * std::abs(sweep.first));
  EXPECT_NEAR(lane.second, sweep.second, 1e-12 * std::abs(sweep.second));
  EXPECT_EQ(lm3_vehicle_lane_extreme(il, ConvoyPattern{c1.axles, {}}, 40, 2.0, 0.0),
            pattern_extreme(il, ConvoyPattern{c1.axles, {}}, 40));
  // Axles only: the same footprint rule as lm3_with_lm1.
  const auto with_q = lm3_vehicle_lane_extreme(il, ConvoyPattern{c1.axles, {}}, 40, 2.0, 7.5);
  const auto axles_only = lm3_with_lm1(il, c1.axles, 40, 2.0, 7.5);
  EXPECT_NEAR(with_q.first, axles_only.first, 1e-9);
  EXPECT_NEAR(with_q.second, axles_only.second, 1e-9);
  // 10 kN/m over 8 m, q = 5 kN/m, c = 2, on a line of areas 12.5 over [0, 15] and −2.5 beyond.
  // At r = 0 the segment takes 80 and q the positive area outside [−1, 9]: 12.5 − 9. At r = 15
  // the segment covers the whole negative zone and q finds none left outside [14, 24].
  const ConvoyPattern block{{}, {{0.0, 8.0, 80.0}}};
  const auto [b_max, b_min] = lm3_vehicle_lane_extreme(line_of({0.0, 10.0, 20.0}, {1.0, 1.0, -1.0}), block, 28,
                                                       2.0, 5.0);
  EXPECT_NEAR(b_max, 80.0 + 5.0 * 3.5, 1e-12);
  EXPECT_NEAR(b_min, -25.0, 1e-12);
  EXPECT_EQ(lm3_vehicle_lane_extreme(il, ConvoyPattern{}, 40, 2.0, 7.5), std::make_pair(0.0, 0.0));
  EXPECT_EQ(lm3_vehicle_lane_extreme(InfluenceLine{}, c1, 40, 2.0, 7.5), std::make_pair(0.0, 0.0));
}

TEST(Lm3Footprint, IsWhereTheLoadsStandNotTheReferencePoint) {
  // The cases above with the reference point 5 m off the vehicle: the same extremes. Unit steps
  // (27 and 33 intervals) still visit the positions that gave them.
  const Points ahead{{5.0, 100.0}, {7.0, 100.0}};
  EXPECT_DOUBLE_EQ(lm3_with_lm1(midspan_moment(), ahead, 27, 0.0, 10.0).first, 900.0 + 10.0 * 41.0);
  const auto vehicle = lm3_vehicle_lane_extreme(midspan_moment(), ConvoyPattern{ahead, {}}, 27, 0.0, 10.0);
  EXPECT_DOUBLE_EQ(vehicle.first, 900.0 + 10.0 * 41.0);
  const ConvoyPattern behind{{}, {{-13.0, 8.0, 80.0}}};
  const auto [b_max, b_min] = lm3_vehicle_lane_extreme(line_of({0.0, 10.0, 20.0}, {1.0, 1.0, -1.0}), behind, 33,
                                                       2.0, 5.0);
  EXPECT_NEAR(b_max, 80.0 + 5.0 * 3.5, 1e-12);
  EXPECT_NEAR(b_min, -25.0, 1e-12);
}

TEST(Lm3Sweeps, NoNumberAnywhereGivesNaNNotInfinities) {
  const InfluenceLine il = two_spans();
  const Points nan_load{{0.0, kNaN}, {2.0, 100.0}};
  const auto a = lm3_with_lm1(il, nan_load, 30, 1.0, 5.0);
  const auto b = lm3_vehicle_lane_extreme(il, ConvoyPattern{nan_load, {}}, 30, 1.0, 5.0);
  const auto c = lm3_vehicle_lane_extreme(il, ConvoyPattern{{}, {{0.0, 2.0, kNaN}}}, 30, 1.0, 5.0);
  for (const auto& r : {a, b, c}) {
    EXPECT_TRUE(std::isnan(r.first));
    EXPECT_TRUE(std::isnan(r.second));
  }
}

TEST(Lm3Custom, RefusalsInTheirOrder) {
  const InfluenceLine il = midspan_moment();
  const Carriageway two = Carriageway::create({}, BridgeClass::Premiere, 7.0);
  const Carriageway three = Carriageway::create({}, BridgeClass::Premiere, 9.0);
  const ConvoyPattern vehicle{{{0.0, 240.0}, {1.65, 240.0}}, {}};
  const std::vector<double> bad_weights{1.0};
  const auto custom = [&](const Carriageway& cw, std::vector<std::uint64_t> vs_lanes, EurocodeClass traffic_class,
                          std::optional<std::vector<double>> weights) {
    return [&il, &cw, &vehicle, vs_lanes, traffic_class, weights] {
      lm3_custom(il, cw, vehicle, vs_lanes, traffic_class, weights, 1.0, 20);
    };
  };
  traffic_fixtures::expect_refusals({
      {"no designated lane, before everything", custom(two, {}, EurocodeClass::Class3, bad_weights), 3,
       "traffic load system 'EN 1991-2 LM3' has no bundled primary data; supply it explicitly per at least one "
       "designated VS lane (vs_lanes is empty); the special vehicle must run on a named carriageway lane (no "
       "numbers from memory)"},
      {"lane beyond the carriageway", custom(two, {3}, EurocodeClass::Class1, std::nullopt), 1,
       "lane count 4 contradicts Fascicule 61 Titre II Art. 2.2: a chargeable width of 7 m yields 2 lane(s) (n = "
       "floor(width/3), with 5..6 m -> 2); the count is derived, not chosen"},
      {"each index before the count", custom(three, {0, 1, 5}, EurocodeClass::Class1, std::nullopt), 1,
       "lane count 6 ", true},
      {"two designated lanes", custom(three, {0, 1}, EurocodeClass::Class3, bad_weights), 6,
       "EN 1991-2 LM3 was given 2 designated VS lanes", true},
      {"weights before the class", custom(three, {1}, EurocodeClass::Class3, bad_weights), 4,
       "transverse weight vector has 1 entries but the carriageway has 3 lane(s)"},
      {"class 3", custom(three, {1}, EurocodeClass::Class3, std::nullopt), 3,
       "traffic load system 'EN 1991-2 LM1 class 3'", true},
  });
}

TEST(Lm3Custom, VehicleLaneAndFrequentLm1OnTheOthers) {
  const InfluenceLine il = two_spans();
  const Carriageway three = Carriageway::create({}, BridgeClass::Premiere, 9.0);
  const ConvoyPattern vehicle{{{0.0, 240.0}, {1.65, 240.0}, {3.68, 240.0}}, {}};
  const std::vector<double> w{0.8, 1.0, -0.4};
  const Lm3Placement p = lm3_custom(il, three, vehicle, {1}, EurocodeClass::Class1, w, 3.0, 50);

  // Frequent LM1 of class 1 on 3 m lanes: lane 2 UDL 0.4·9 = 3.6 kN/m around the vehicle.
  const auto near = [](std::pair<double, double> a, std::pair<double, double> b) {
    EXPECT_NEAR(a.first, b.first, 1e-9 * std::abs(b.first));
    EXPECT_NEAR(a.second, b.second, 1e-9 * std::abs(b.second));
  };
  near(p.vehicle, lm3_vehicle_lane_extreme(il, vehicle, 50, 3.0, 3.6));
  ASSERT_EQ(p.per_lane.size(), 3u);
  near(p.per_lane[0], LaneLoad{{{0.0, 225.0}, {1.2, 225.0}}, {}, 10.8}.worst_on(il, 50));
  EXPECT_EQ(p.per_lane[1], p.vehicle);
  near(p.per_lane[2], LaneLoad{{{0.0, 75.0}, {1.2, 75.0}}, {}, 3.6}.worst_on(il, 50));
  EXPECT_EQ(p.weights, w);
  // The reversed third lane adds its frequent minimum to the maximum.
  ASSERT_LT(p.per_lane[2].second, 0.0);
  EXPECT_DOUBLE_EQ(p.max, 0.8 * p.per_lane[0].first + p.vehicle.first - 0.4 * p.per_lane[2].second);
  EXPECT_DOUBLE_EQ(p.min, 0.8 * p.per_lane[0].second + p.vehicle.second - 0.4 * p.per_lane[2].first);
}

TEST(TrafficThreads, ResultsAreTheSameBitsOnOneAndEightThreads) {
  // A long wavy line so that the sweeps span many chunks of positions.
  std::vector<double> x, v;
  for (int i = 0; i <= 2000; ++i) {
    x.push_back(0.05 * i);
    v.push_back(std::sin(0.013 * i) * (1.0 + 0.001 * i));
  }
  const InfluenceLine il = line_of(x, v);
  const Points axles{{0.0, 95.0}, {1.5, 140.0}, {3.1, 140.0}, {7.4, 60.0}};
  const Carriageway cw = Carriageway::create({}, BridgeClass::Premiere, 12.0);
  const auto run = [&] {
    const auto lm3 = lm3_with_lm1(il, axles, 40000, 2.0, 3.6);
    const auto en = en_lm1_worst_placement(il, EnNotionalLanes::divide(10.5), EurocodeClass::Class2, std::nullopt,
                                           30000);
    const auto numbered = place_lanes(il, cw, std::vector<LaneLoad>(4, LaneLoad{axles, {}, 2.0}),
                                      LaneMode::ConvoyFileNumbering, std::vector<double>{1.0, 0.7, 0.4, -0.2}, 30000);
    return std::vector<double>{lm3.first, lm3.second, en.max, en.min, numbered.max, numbered.min};
  };
  EXPECT_TRUE(brq_testing::same_on_any_thread_count(run, brq_testing::SameBits{}));
}

}  // namespace
