// The moving-load sweeps look for Ctrl-C in proportion to their work (positions × loads), not to
// their count of positions: a convoy of thousands of axles over a thousand positions looks as
// often as one axle over a million, a stop at any look ends the sweep, and without one the sweep
// answers as before.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "brq_analysis/fascicule61/pattern_extreme.hpp"
#include "brq_analysis/influence/influence_surface.hpp"
#include "brq_analysis/traffic/lm3.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_testing/host_stop.hpp"
#include "influence/influence_extreme.hpp"
#include "line_fixtures.hpp"

namespace {

using brq_analysis::Axle;
using brq_analysis::InfluenceLine;
using brq_analysis::InfluenceSurface;
using brq_analysis::Wheel;
using brq_analysis::detail::kEvaluationsPerLook;
using brq_analysis::detail::kEvaluationsPerTask;
using brq_analysis::fascicule61::ConvoyPattern;
using brq_testing::StopAtLook;

// A wavy 100 m line of 401 samples.
InfluenceLine wavy_line() {
  std::vector<double> x, v;
  for (int i = 0; i <= 400; ++i) {
    x.push_back(0.25 * i);
    v.push_back(std::sin(0.07 * i) * std::cos(0.011 * i * i));
  }
  return line_fixtures::line_of(x, v);
}

// Two wavy girders 3 m apart, 40 m long.
InfluenceSurface wavy_surface() {
  InfluenceSurface s;
  for (int j = 0; j < 81; ++j) s.xs.push_back(0.5 * j);
  s.ys = {0.0, 3.0};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 81; ++j) s.values.push_back(std::sin(0.3 * j + i));
  return s;
}

// `n` axles of 1 to 2 kN spread over 20 m behind the reference point.
std::vector<Axle> convoy(std::size_t n) {
  std::vector<Axle> axles;
  for (std::size_t k = 0; k < n; ++k) axles.push_back({-20.0 * static_cast<double>(k) / n, 1.0 + 0.001 * (k % 1000)});
  return axles;
}

struct Sweep {
  const char* name;
  std::size_t loads_beside_axles;  // per position: segments, the line's areas outside a footprint
  std::function<std::pair<double, double>(std::span<const Axle>, std::uint64_t positions)> run;
};

std::vector<Sweep> sweeps() {
  static const InfluenceLine line = wavy_line();
  static const InfluenceSurface surface = wavy_surface();
  static const brq_analysis::fascicule61::PatternSegment segment{0.0, 2.0, 1.0};
  return {
      {"moving_load_extreme", 0,
       [](std::span<const Axle> a, std::uint64_t p) { return line.moving_load_extreme(a, p - 1); }},
      {"pattern_extreme with a segment", 1,
       [](std::span<const Axle> a, std::uint64_t p) {
         return brq_analysis::fascicule61::pattern_extreme(line, ConvoyPattern{{a.begin(), a.end()}, {segment}}, p - 1);
       }},
      {"lm3_with_lm1", 1,
       [](std::span<const Axle> a, std::uint64_t p) { return brq_analysis::lm3_with_lm1(line, a, p - 1, 1.0, 3.0); }},
      {"lm3_vehicle_lane_extreme", 2,
       [](std::span<const Axle> a, std::uint64_t p) {
         return brq_analysis::traffic::lm3_vehicle_lane_extreme(line, ConvoyPattern{{a.begin(), a.end()}, {segment}},
                                                                p - 1, 1.0, 3.0);
       }},
      // Two rows of positions; the wheels alternate between two lines 2 m apart.
      {"surface place_pattern_extreme", 0,
       [](std::span<const Axle> a, std::uint64_t p) {
         std::vector<Wheel> wheels;
         for (std::size_t k = 0; k < a.size(); ++k) wheels.push_back({a[k].first, 2.0 * (k % 2), a[k].second});
         return surface.place_pattern_extreme(wheels, p / 2 - 1, 1);
       }},
  };
}

// Positions that make about `looks` looks' worth of evaluations with `axles` axles.
std::uint64_t positions_for(const Sweep& sweep, std::size_t axles, std::uint64_t looks) {
  return looks * kEvaluationsPerLook / (axles + sweep.loads_beside_axles) + 2;
}

TEST(SweepInterrupt, LooksInProportionToPositionsTimesLoads) {
  const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
  constexpr std::uint64_t kLooks = 8;
  for (const Sweep& sweep : sweeps()) {
    for (const std::size_t axles : {std::size_t{1}, std::size_t{600}, std::size_t{2000}}) {
      SCOPED_TRACE(::testing::Message() << sweep.name << ", " << axles << " axles");
      const std::vector<Axle> a = convoy(axles);
      const std::uint64_t positions = positions_for(sweep, axles, kLooks);
      const auto alone = sweep.run(a, positions);
      const StopAtLook never(0);
      EXPECT_EQ(sweep.run(a, positions), alone);
      EXPECT_GE(StopAtLook::looks(), static_cast<int>(kLooks) - 2);
    }
  }
}

TEST(SweepInterrupt, AStopAtAnyLookEndsALongConvoysSweepOnAnyThreadCount) {
  const std::vector<Axle> a = convoy(2000);
  for (const Sweep& sweep : sweeps()) {
    const std::uint64_t positions = positions_for(sweep, a.size(), 4);
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(::testing::Message() << sweep.name << ", " << threads << " threads");
      const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
      EXPECT_TRUE(brq_testing::stops_at_every_look([&] { (void)sweep.run(a, positions); }, threads == 1 ? 3 : 1));
    }
  }
}

// The positions of each task, in the order the tasks are merged.
struct TaskSizes {
  std::uint64_t first = 0, positions = 0;
  std::vector<std::uint64_t> firsts, sizes;
  void merge(const TaskSizes& later) {
    firsts.push_back(later.first);
    sizes.push_back(later.positions);
  }
};

// The calling thread waits without looking for the other threads' last tasks: however long the
// convoy, no task runs much more than kEvaluationsPerTask evaluations, and a short convoy keeps
// its full tasks. The tasks still cover every position once, in order.
TEST(SweepInterrupt, NoTaskOfALongConvoyRunsMoreThanABoundedWork) {
  constexpr std::uint64_t kChunk = 512, kPositions = 5000;
  for (const std::uint64_t loads : {std::uint64_t{1}, std::uint64_t{8192}, std::uint64_t{100000},
                                    std::uint64_t{5000000}}) {
    SCOPED_TRACE(loads);
    const TaskSizes tasks = brq_analysis::detail::fold_over_positions<TaskSizes>(
        kPositions, kChunk, loads, [](TaskSizes& t, std::uint64_t k) {
          if (t.positions++ == 0) t.first = k;
        });
    std::uint64_t next = 0;
    for (std::size_t i = 0; i < tasks.sizes.size(); ++i) {
      EXPECT_EQ(tasks.firsts[i], next);
      EXPECT_LE(tasks.sizes[i] * loads, std::max(kEvaluationsPerTask, loads));
      EXPECT_LE(tasks.sizes[i], kChunk);
      next += tasks.sizes[i];
    }
    EXPECT_EQ(next, kPositions);
    if (loads <= kEvaluationsPerTask / kChunk) {
      EXPECT_EQ(tasks.sizes.front(), kChunk);
    }
  }
}

}  // namespace
