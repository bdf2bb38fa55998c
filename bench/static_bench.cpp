// Timing of the linear static pipeline on a generated bridge frame (bridge_frame.hpp): a deck
// grillage of girders and cross-beams over 40 m spans, carried by bearings at the abutments and
// by piers of one column under each girder.
//
// For each size (about 200k and 1M DOF) and each batch (1, 10, 100 load cases) the run is made
// with one worker thread and with all cores; it prints the time of validation, assembly,
// factorisation, load assembly, multi-column solve, residual gate and recovery, the peak RSS of
// the run, the speed-up of the parallel parts, and whether both runs gave bit-identical results
// (a 64-bit hash over every field of every result, printed so that builds can be compared).
// Each configuration runs in its own process so that its peak RSS is its own.
//
// Build: make bench (from the repository root; the program lands in build-bench/bench/).
// Usage: static_bench                        every configuration, one process each
//        static_bench <target DOF> <cases>   one configuration
// Exit status 1 when the two runs differ, 2 on bad arguments.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "bridge_frame.hpp"
#include "static_phases.hpp"
#include "brq_model/model.hpp"
#include "brq_solver/blas.hpp"

namespace {

using namespace brq_model;

// Every case holds a full solution vector and its bar results: keep the count within memory.
constexpr std::size_t kMaxCases = 10000;

// Sizes up to 500k DOF on 8 girders, larger ones on 16.
brq_bench::BridgeShape static_shape(std::size_t target_dofs) {
  brq_bench::BridgeShape base;
  base.girders = target_dofs > 500000 ? 16 : 8;
  return brq_bench::shape_for(static_cast<double>(target_dofs), base);
}

// Cases: self-weight, then lane loads on one span and girder, axle pairs, a linear patch and a
// braking force, each case on another span, girder and place.
void add_cases(Model& m, const brq_bench::BridgeShape& s, std::size_t cases) {
  using brq_bench::deck_node;
  using brq_bench::girder_bar;
  const int stations = brq_bench::stations(s);
  const std::size_t girder_bars = static_cast<std::size_t>(stations - 1) * s.girders;
  for (std::size_t c = 0; c < cases; ++c) {
    LoadCase lc{static_cast<Id>(c + 1), std::nullopt, {}};
    if (c == 0) {
      lc.loads.push_back(load::SelfWeight{});
    } else {
      const int span = static_cast<int>(c % s.spans), girder = static_cast<int>(c % s.girders);
      for (int e = 0; e < s.per_span; ++e)
        lc.loads.push_back(load::BarUniform{girder_bar(s, span * s.per_span + e, girder), LoadFrame::Global,
                                            F3{0, 0, -9.0 - 0.01 * c}});
      for (int axle = 0; axle < 4; ++axle) {
        const Id b = 1 + static_cast<Id>((37 * c + 11 * axle) % girder_bars);
        lc.loads.push_back(load::BarConcentrated{b, LoadFrame::Global, 0.25 * axle, F3{0, 0, -150.0}});
      }
      lc.loads.push_back(load::BarLinear{1 + static_cast<Id>(c % girder_bars), LoadFrame::Global, F3{0, 0, -2},
                                         F3{0, 0, -6}, 0.1, 0.9});
      lc.loads.push_back(load::NodalForce{deck_node(s, static_cast<int>((c * 97) % stations), girder),
                                          F6{30.0, 0, 0, 0, 0, 0}});
    }
    m.load_cases.push_back(std::move(lc));
  }
}

int run_one(std::size_t target_dofs, std::size_t cases) {
  brq_solver::init_blas();
  const brq_bench::BridgeShape shape = static_shape(target_dofs);
  Model model = brq_bench::generate_bridge(shape);
  add_cases(model, shape, cases);
  std::printf("%zu nodes, %zu bars, %zu cases (%d girders x %d spans x %d elements)\n", model.nodes.size(),
              model.bars.size(), cases, shape.girders, shape.spans, shape.per_span);
  return brq_bench::run_and_report(model);
}

}  // namespace


int main(int argc, char** argv) {
  if (argc == 3) {
    const std::size_t dofs = brq_bench::parse_count(argv[1], static_cast<std::size_t>(brq_bench::kMaxBridgeDofs));
    const std::size_t cases = brq_bench::parse_count(argv[2], kMaxCases);
    if (dofs == 0 || cases == 0) {
      std::fprintf(stderr, "usage: static_bench [<target DOF 1..%.0f> <cases 1..%zu>]\n", brq_bench::kMaxBridgeDofs,
                   kMaxCases);
      return 2;
    }
    try {
      return run_one(dofs, cases);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "static_bench: %s\n", e.what());
      return 2;
    }
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: static_bench [<target DOF> <cases>]\n");
    return 2;
  }
  int status = 0;
  for (std::size_t dofs : {200000u, 1000000u})
    for (std::size_t cases : {1u, 10u, 100u}) {
      std::printf("== about %zu DOF, %zu cases\n", dofs, cases);
      std::fflush(stdout);
      const std::string command = std::string(argv[0]) + " " + std::to_string(dofs) + " " + std::to_string(cases);
      if (std::system(command.c_str()) != 0) status = 1;
    }
  return status;
}
