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
#include <sys/resource.h>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "bridge_frame.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_model/model.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/blas.hpp"
#include "brq_solver/sparse_cholesky.hpp"

namespace {

using namespace brq_model;
using Clock = std::chrono::steady_clock;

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

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Timings {
  double validate = 0, assemble = 0, factor = 0, loads = 0, solve = 0, gate = 0, recover = 0;
  std::uint64_t hash = 0;
};

// FNV-1a over the bits of every result value.
void mix(std::uint64_t& h, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
}
std::uint64_t hash_results(const std::vector<brq_analysis::CaseResult>& cases) {
  std::uint64_t h = 1469598103934665603ull;
  for (const auto& c : cases) {
    mix(h, c.u_full.data(), c.u_full.size() * sizeof(double));
    mix(h, c.reactions.data(), c.reactions.size() * sizeof(double));
    mix(h, &c.case_id, sizeof c.case_id);
    const unsigned char flag = c.non_superposable ? 1 : 0;
    mix(h, &flag, 1);
    for (const auto& b : c.bar_forces) {
      mix(h, &b.bar, sizeof b.bar);
      for (double v : {b.length, b.eiy, b.eiz, b.gasy, b.gasz}) mix(h, &v, sizeof v);
      mix(h, b.f_local.data(), sizeof b.f_local);
      mix(h, b.d_local.data(), sizeof b.d_local);
      mix(h, b.span_load.data(), sizeof b.span_load);
      if (b.ea) mix(h, &*b.ea, sizeof *b.ea);
      const std::uint64_t n = b.local_loads.size();
      mix(h, &n, sizeof n);
      for (const auto& l : b.local_loads) {
        if (const auto* p = std::get_if<brq_analysis::BarPointLoad>(&l)) {
          mix(h, "P", 1);
          mix(h, &p->at, sizeof p->at);
          mix(h, p->force.data(), sizeof p->force);
        } else if (const auto* q = std::get_if<brq_analysis::BarPatchLoad>(&l)) {
          mix(h, "Q", 1);
          for (double v : {q->x1, q->x2}) mix(h, &v, sizeof v);
          mix(h, q->w1.data(), sizeof q->w1);
          mix(h, q->w2.data(), sizeof q->w2);
        } else {
          const auto& c = std::get<brq_analysis::BarCubicLoad>(l);
          mix(h, "C", 1);
          for (double v : {c.x1, c.x2}) mix(h, &v, sizeof v);
          mix(h, c.density.data(), sizeof c.density);
        }
      }
    }
  }
  return h;
}

// The steps of solve_static one by one, timed.
Timings run(const Model& model, std::size_t threads) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  Timings t;
  auto t0 = Clock::now();
  Index index = validate(model);
  t.validate = seconds_since(t0);

  t0 = Clock::now();
  brq_analysis::StaticPipeline pipe;
  pipe.dofs = brq_assembly::DofMap::build(model, index);
  pipe.rotations = brq_assembly::node_rotations(model, index);
  pipe.bars = brq_assembly::bar_kinematics(model, index, pipe.rotations);
  pipe.springs = brq_assembly::elastic_springs(model, index);
  pipe.stiffness = brq_assembly::assemble_stiffness(pipe.bars, pipe.dofs, pipe.springs);
  t.assemble = seconds_since(t0);

  t0 = Clock::now();
  pipe.factor = brq_solver::SparseCholesky::factor(pipe.stiffness).take_or_throw();
  t.factor = seconds_since(t0);
  pipe.index = std::move(index);

  const std::size_t count = model.load_cases.size();
  t0 = Clock::now();
  std::vector<brq_assembly::LoadVectors> assembled =
      brq_model::parallel_map_ordered<brq_assembly::LoadVectors>(count, 1, [&](std::size_t i) {
        return brq_assembly::assemble_loads(model.load_cases[i], pipe.index, pipe.bars, pipe.dofs,
                                            pipe.rotations);
      });
  brq_analysis::CaseLoads loads;
  for (auto& v : assembled) loads.push_back(std::move(v));
  t.loads = seconds_since(t0);

  t0 = Clock::now();
  brq_analysis::SolutionMatrix u(pipe.dofs.n_free, std::max<std::size_t>(count, 1));
  for (std::size_t i = 0; i < count; ++i)
    std::copy(loads.free[i].begin(), loads.free[i].end(), u.column(i).begin());
  brq_solver::SparseCholesky::solve_in_place(pipe.factor, {u.values.data(), u.rows, u.cols});
  t.solve = seconds_since(t0);

  t0 = Clock::now();
  pipe.residual_gate(model.load_cases, count, loads.free, u);
  t.gate = seconds_since(t0);

  t0 = Clock::now();
  const auto results = pipe.recover_cases(model, model.load_cases, count, u, loads);
  t.recover = seconds_since(t0);
  t.hash = hash_results(results);
  return t;
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int run_one(std::size_t target_dofs, std::size_t cases) {
  brq_solver::init_blas();
  const brq_bench::BridgeShape shape = static_shape(target_dofs);
  Model model = brq_bench::generate_bridge(shape);
  add_cases(model, shape, cases);
  const std::size_t all = tbb::info::default_concurrency();
  const Timings serial = run(model, 1);
  const Timings parallel = run(model, all);
  std::printf("%zu nodes, %zu bars, %zu cases (%d girders x %d spans x %d elements)\n", model.nodes.size(),
              model.bars.size(), cases, shape.girders, shape.spans, shape.per_span);
  std::printf("  %-10s %9s %9s %9s %9s %9s %9s %9s\n", "threads", "validate", "assemble", "factor",
              "loads", "solve", "gate", "recover");
  for (const auto& [n, t] : {std::pair{std::size_t{1}, serial}, std::pair{all, parallel}})
    std::printf("  %-10zu %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f\n", n, t.validate, t.assemble,
                t.factor, t.loads, t.solve, t.gate, t.recover);
  const auto speedup = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf("  speed-up 1 -> %zu threads: assemble %.2fx, loads %.2fx, gate %.2fx, recover %.2fx\n", all,
              speedup(serial.assemble, parallel.assemble), speedup(serial.loads, parallel.loads),
              speedup(serial.gate, parallel.gate), speedup(serial.recover, parallel.recover));
  std::printf("  peak RSS %.0f MB; results bit-identical 1 vs %zu threads: %s\n", peak_rss_mb(), all,
              serial.hash == parallel.hash ? "yes" : "NO");
  std::printf("  result hash %016llx (1 thread) %016llx (%zu threads)\n",
              static_cast<unsigned long long>(serial.hash), static_cast<unsigned long long>(parallel.hash), all);
  return serial.hash == parallel.hash ? 0 : 1;
}

}  // namespace

// A whole decimal count within [1, max], or 0 when the text is anything else.
static std::size_t parse_count(const char* text, std::size_t max) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || v < 1 || v > max) return 0;
  return static_cast<std::size_t>(v);
}

int main(int argc, char** argv) {
  if (argc == 3) {
    const std::size_t dofs = parse_count(argv[1], static_cast<std::size_t>(brq_bench::kMaxBridgeDofs));
    const std::size_t cases = parse_count(argv[2], kMaxCases);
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
