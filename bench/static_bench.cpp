// Timing of the linear static pipeline on a generated bridge frame: a deck grillage of girders
// and cross-beams over several spans, carried by abutments and multi-column piers.
//
// For each size (about 200k and 1M DOF) and each batch (1, 10, 100 load cases) the run is made
// with one worker thread and with all cores; it prints the time of validation, assembly,
// factorisation, load assembly, multi-column solve, residual gate and recovery, the peak RSS of
// the run, the speed-up of the parallel parts, and whether both runs gave bit-identical results.
// Each configuration runs in its own process so that its peak RSS is its own.
//
/* Build by hand against a component build (Release), from the repository root:
     cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRQ_PYTHON=OFF \
       -DBRQ_ONLY="brq-model;brq-elements;brq-cable;brq-solver;brq-assembly;brq-analysis" &&
     cmake --build build-bench --target brq_analysis &&
     g++ -std=c++20 -O2 -DNDEBUG bench/static_bench.cpp -Ibrq-analysis/include -Ibrq-model/include \
       -Ibrq-assembly/include -Ibrq-elements/include -Ibrq-solver/include \
       build-bench/brq-analysis/libbrq_analysis.a build-bench/brq-assembly/libbrq_assembly.a \
       build-bench/brq-elements/libbrq_elements.a build-bench/brq-solver/libbrq_solver.a \
       build-bench/brq-model/libbrq_model.a -lcholmod -lopenblas -ltbb \
       -o build-bench/static_bench && build-bench/static_bench
*/
// Arguments: none (every configuration), or <target DOF> <cases> for one configuration.
#include <sys/resource.h>

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brq_analysis/case_recovery.hpp"
#include "brq_analysis/static_pipeline.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_model/model.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/blas.hpp"
#include "brq_solver/sparse_cholesky.hpp"

namespace {

using namespace brq_model;
using Clock = std::chrono::steady_clock;

// Deck: `girders` lines 3 m apart, `spans` spans of 40 m, each cut into `per_span` elements;
// cross-beams every 4th station; at every interior support line one 8 m column of 4 elements
// under each girder, fixed at its base; abutments pinned at one end, on rollers at the other.
struct BridgeShape {
  int girders = 8;
  int spans = 10;
  int per_span = 400;
};

BridgeShape shape_for(std::size_t target_dofs) {
  BridgeShape s;
  s.girders = target_dofs > 500000 ? 16 : 8;
  s.spans = 10;
  const double deck_nodes = static_cast<double>(target_dofs) / 6.0 / s.girders;
  s.per_span = std::max(4, static_cast<int>(deck_nodes / s.spans));
  return s;
}

Model generate_bridge(const BridgeShape& s, std::size_t cases) {
  Model m;
  m.materials.push_back(Material{1, "C35", 3.4e7, 0.2, 2.5, 9.81, 1e-5});
  const auto section = [&](Id id, double a, double iy, double iz, double ix) {
    Props p;
    p.sx = a;
    p.iy = iy;
    p.iz = iz;
    p.ix = ix;
    m.sections.push_back(Section{id, std::nullopt, SectionConstant{p}});
  };
  section(1, 0.9, 0.45, 0.30, 0.05);   // girder
  section(2, 0.4, 0.06, 0.02, 0.01);   // cross-beam
  section(3, 1.8, 0.60, 0.60, 0.90);   // column
  const int stations = s.spans * s.per_span + 1;
  const double dx = 40.0 / s.per_span;
  const auto deck = [&](int station, int girder) {
    return static_cast<Id>(station) * s.girders + girder + 1;
  };
  for (int st = 0; st < stations; ++st)
    for (int g = 0; g < s.girders; ++g) m.nodes.push_back(Node{deck(st, g), Vec3{st * dx, 3.0 * g, 0.0}});
  Id next_node = static_cast<Id>(m.nodes.size()) + 1, next_bar = 1;
  const auto bar = [&](Id n1, Id n2, Id sec, double beta = 0.0) {
    Bar b;
    b.id = next_bar++;
    b.n1 = n1;
    b.n2 = n2;
    b.section = sec;
    b.material = 1;
    b.beta = beta;
    m.bars.push_back(b);
  };
  for (int st = 0; st + 1 < stations; ++st)
    for (int g = 0; g < s.girders; ++g) bar(deck(st, g), deck(st + 1, g), 1);
  for (int st = 0; st < stations; st += 4)
    for (int g = 0; g + 1 < s.girders; ++g) bar(deck(st, g), deck(st, g + 1), 2);
  for (int span = 1; span < s.spans; ++span) {
    const int st = span * s.per_span;
    for (int g = 0; g < s.girders; ++g) {
      Id above = deck(st, g);
      for (int k = 1; k <= 4; ++k) {
        const Id node = next_node++;
        m.nodes.push_back(Node{node, Vec3{st * dx, 3.0 * g, -2.0 * k}});
        bar(above, node, 3);
        above = node;
      }
      m.supports.push_back(Support{above, {true, true, true, true, true, true}, SupportRigid{}, std::nullopt});
    }
  }
  for (int g = 0; g < s.girders; ++g) {
    m.supports.push_back(Support{deck(0, g), {true, true, true, true, false, false}, SupportRigid{}, std::nullopt});
    m.supports.push_back(
        Support{deck(stations - 1, g), {false, true, true, false, false, false}, SupportRigid{}, std::nullopt});
  }

  // Cases: self-weight, then lane loads on one span and girder, axle pairs and a braking force.
  const Id girder_bars = static_cast<Id>(stations - 1) * s.girders;
  for (std::size_t c = 0; c < cases; ++c) {
    LoadCase lc{static_cast<Id>(c + 1), std::nullopt, {}};
    if (c == 0) {
      lc.loads.push_back(load::SelfWeight{});
    } else {
      const int span = static_cast<int>(c % s.spans), girder = static_cast<int>(c % s.girders);
      for (int e = 0; e < s.per_span; ++e) {
        const Id b = static_cast<Id>(span * s.per_span + e) * s.girders + girder + 1;
        lc.loads.push_back(load::BarUniform{b, LoadFrame::Global, F3{0, 0, -9.0 - 0.01 * c}});
      }
      for (int axle = 0; axle < 4; ++axle) {
        const Id b = 1 + static_cast<Id>((37 * c + 11 * axle) % static_cast<std::size_t>(girder_bars));
        lc.loads.push_back(load::BarConcentrated{b, LoadFrame::Global, 0.25 * axle, F3{0, 0, -150.0}});
      }
      lc.loads.push_back(load::BarLinear{1 + static_cast<Id>(c), LoadFrame::Global, F3{0, 0, -2}, F3{0, 0, -6}, 0.1, 0.9});
      lc.loads.push_back(load::NodalForce{deck(static_cast<int>((c * 97) % stations), girder), F6{30.0, 0, 0, 0, 0, 0}});
    }
    m.load_cases.push_back(std::move(lc));
  }
  return m;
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
    for (const auto& b : c.bar_forces) {
      mix(h, b.f_local.data(), sizeof b.f_local);
      mix(h, b.d_local.data(), sizeof b.d_local);
      mix(h, b.span_load.data(), sizeof b.span_load);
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
  std::vector<brq_assembly::LoadVectors> assembled(count);
  tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) {
    assembled[i] = brq_assembly::assemble_loads(model.load_cases[i], pipe.index, pipe.bars, pipe.dofs,
                                                pipe.rotations);
  });
  brq_analysis::CaseLoads loads;
  for (auto& v : assembled) {
    loads.full.push_back(std::move(v.full));
    loads.free.push_back(std::move(v.rhs));
    loads.bar_equiv.push_back(std::move(v.bar_equiv));
    loads.prescribed.push_back(std::move(v.prescribed));
  }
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
  const BridgeShape shape = shape_for(target_dofs);
  const Model model = generate_bridge(shape, cases);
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
  return serial.hash == parallel.hash ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) return run_one(std::strtoull(argv[1], nullptr, 10), std::strtoull(argv[2], nullptr, 10));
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
