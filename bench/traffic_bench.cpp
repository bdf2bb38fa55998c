// Timing of the road-traffic sweeps: LM3 with the accompanying LM1 on one thread and on every
// thread, and the lane-numbering placement at 12, 100 and 1000 lanes.
//
// Build: make bench (from the repository root; the program lands in build-bench/bench/).
// Usage: traffic_bench [samples=10000] [steps=1000000]
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"
#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_analysis/traffic/lane_placement.hpp"
#include "brq_analysis/traffic/lm3.hpp"

namespace {

using brq_analysis::InfluenceLine;
using namespace brq_analysis::traffic;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A continuous deck's moment line: spans of 40 m alternating in sign, `samples` samples.
InfluenceLine wavy_line(std::size_t samples) {
  InfluenceLine il;
  const double length = 400.0;
  for (std::size_t i = 0; i < samples; ++i) {
    const double x = length * static_cast<double>(i) / static_cast<double>(samples - 1);
    il.load_nodes.push_back(i + 1);
    il.x.push_back(x);
    il.values.push_back(std::sin(x * M_PI / 40.0) * (1.0 + x / 400.0));
  }
  return il;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t samples = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  const std::uint64_t steps = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
  if (samples < 2 || steps < 1) {
    std::fprintf(stderr, "usage: traffic_bench [samples >= 2] [steps >= 1]\n");
    return 2;
  }
  const InfluenceLine il = wavy_line(samples);
  // A 96 t crane vehicle in kN.
  const std::vector<brq_analysis::Axle> axles{{0.0, 235.44}, {1.65, 235.44}, {3.68, 235.44}, {5.33, 235.44}};

  const int all = tbb::info::default_concurrency();
  for (const int threads : {1, all}) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    brq_analysis::lm3_with_lm1(il, axles, 1000, 2.0, 3.6);  // starts the pool
    const auto t0 = std::chrono::steady_clock::now();
    const auto [mx, mn] = brq_analysis::lm3_with_lm1(il, axles, steps, 2.0, 3.6);
    std::printf("lm3_with_lm1: %zu samples, %llu steps, %d thread(s): %.3f s (max %.9g, min %.9g)\n", samples,
                static_cast<unsigned long long>(steps), threads, seconds_since(t0), mx, mn);
  }

  for (const std::uint64_t lanes : {12u, 100u, 1000u}) {
    const Carriageway cw = Carriageway::create({}, BridgeClass::Premiere, 3.0 * static_cast<double>(lanes));
    std::vector<LaneLoad> loads;
    std::vector<double> weights;
    for (std::uint64_t i = 0; i < lanes; ++i) {
      loads.push_back(LaneLoad{axles, {}, 1.0 + 0.01 * static_cast<double>(i % 37)});
      weights.push_back(std::cos(0.1 * static_cast<double>(i)));
    }
    const auto t0 = std::chrono::steady_clock::now();
    const GoverningPlacement g = place_lanes(il, cw, loads, LaneMode::ConvoyFileNumbering, weights, 200);
    const double numbering = seconds_since(t0);
    // The same lane sweeps without the assignment, to split the time.
    const auto t1 = std::chrono::steady_clock::now();
    place_lanes(il, cw, loads, LaneMode::ConvoyFileCumul, weights, 200);
    const double sweeps = seconds_since(t1);
    std::printf("place_lanes ConvoyFileNumbering: %llu lanes, 200 steps: %.3f s (lane sweeps alone %.3f s; max "
                "%.9g, min %.9g)\n",
                static_cast<unsigned long long>(lanes), numbering, sweeps, g.max, g.min);
  }
  return 0;
}
