// The steps of solve_static one by one, timed, and a hash of every result bit: shared by the
// static benchmarks.
#pragma once

#include <tbb/global_control.h>
#include <tbb/info.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <variant>
#include <vector>

#include "brq_analysis/static/case_recovery.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_model/model.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_model/touched_pages.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "peak_rss.hpp"

namespace brq_bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Timings {
  double validate = 0, assemble = 0, factor = 0, loads = 0, solve = 0, gate = 0, recover = 0;
  std::uint64_t hash = 0;
};

// FNV-1a over the bits of every result value.
inline void mix(std::uint64_t& h, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
}
inline std::uint64_t hash_results(const std::vector<brq_analysis::CaseResult>& cases) {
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
inline Timings run(const brq_model::Model& model, std::size_t threads) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  Timings t;
  auto t0 = Clock::now();
  brq_model::Index index = brq_model::validate(model);
  t.validate = seconds_since(t0);

  t0 = Clock::now();
  brq_analysis::StaticPipeline pipe;
  pipe.dofs = brq_assembly::DofMap::build(model, index);
  pipe.rotations = brq_assembly::node_rotations(model, index);
  pipe.bars = brq_assembly::bar_kinematics(model, index, pipe.rotations);
  pipe.springs = brq_assembly::elastic_springs(model, index);
  pipe.stiffness = brq_assembly::assemble_stiffness(pipe.bars, pipe.dofs, pipe.springs);
  t.assemble = seconds_since(t0);

  const std::size_t count = model.load_cases.size();
  t0 = Clock::now();
  pipe.factor = brq_solver::SparseCholesky::factor(pipe.stiffness).take_or_throw();
  t.factor = seconds_since(t0);
  pipe.index = std::move(index);

  t0 = Clock::now();
  std::vector<brq_analysis::CaseLoads> assembled =
      brq_model::parallel_map_ordered<brq_analysis::CaseLoads>(count, 1, [&](std::size_t i) {
        brq_analysis::CaseLoads one;
        one.push_back(brq_assembly::assemble_loads_compact(model.load_cases[i], pipe.index, pipe.bars,
                                                           pipe.dofs, pipe.rotations));
        return one;
      });
  brq_analysis::CaseLoads loads;
  for (auto& one : assembled) loads.append(std::move(one));
  assembled.clear();
  t.loads = seconds_since(t0);
  // As solve_static: the bars' global matrices were last read by the load assembly.
  brq_assembly::release_global_stiffness(pipe.bars);

  t0 = Clock::now();
  brq_analysis::SolutionMatrix u = brq_analysis::load_columns(pipe.dofs.n_free, count, loads.free);
  brq_solver::SparseCholesky::solve_in_place(pipe.factor, {u.values.data(), u.rows, u.cols});
  t.solve = seconds_since(t0);

  t0 = Clock::now();
  pipe.residual_gate(model.load_cases, count, loads.free, u);
  t.gate = seconds_since(t0);

  // As solve_static: the right-hand sides are spent, the solution and loads consumed, the factor
  // and the stiffness gone (their pages returned when several threads ran) before the recovery.
  std::vector<std::vector<double>>().swap(loads.free);
  pipe.release_solver();
  t0 = Clock::now();
  const auto results = pipe.recover_cases(model, model.load_cases, count, std::move(u), std::move(loads), {});
  t.recover = seconds_since(t0);
  t.hash = hash_results(results);
  return t;
}

// A whole decimal count within [1, max] from a command line, or 0 when the text is anything else.
inline std::size_t parse_count(const char* text, std::size_t max) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || v < 1 || v > max) return 0;
  return static_cast<std::size_t>(v);
}

// Runs the model with each thread count of `threads` in turn (one worker thread and all cores
// when empty), prints one row of phase times per run, the speed-ups of the parallel parts, the
// peak RSS and whether every run gave bit-identical results; 0 when they did, else 1.
inline int run_and_report(const brq_model::Model& model, std::vector<std::size_t> threads = {}) {
  if (threads.empty()) threads = {1, static_cast<std::size_t>(tbb::info::default_concurrency())};
  std::vector<Timings> runs;
  for (std::size_t n : threads) runs.push_back(run(model, n));
  std::printf("  %-10s %9s %9s %9s %9s %9s %9s %9s %9s\n", "threads", "validate", "assemble", "factor",
              "loads", "solve", "gate", "recover", "total");
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Timings& t = runs[i];
    const double total = t.validate + t.assemble + t.factor + t.loads + t.solve + t.gate + t.recover;
    std::printf("  %-10zu %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f\n", threads[i], t.validate,
                t.assemble, t.factor, t.loads, t.solve, t.gate, t.recover, total);
  }
  const Timings& first = runs.front();
  const Timings& last = runs.back();
  const auto speedup = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  if (runs.size() > 1)
    std::printf("  speed-up %zu -> %zu threads: assemble %.2fx, factor %.2fx, loads %.2fx, solve %.2fx, gate %.2fx, "
                "recover %.2fx\n",
                threads.front(), threads.back(), speedup(first.assemble, last.assemble),
                speedup(first.factor, last.factor), speedup(first.loads, last.loads),
                speedup(first.solve, last.solve), speedup(first.gate, last.gate),
                speedup(first.recover, last.recover));
  bool same = true;
  for (const Timings& t : runs) same = same && t.hash == first.hash;
  std::printf("  peak RSS %ld MB; results bit-identical over the runs: %s; result hash %016llx\n", peak_rss_mb(),
              same ? "yes" : "NO", static_cast<unsigned long long>(first.hash));
  return same ? 0 : 1;
}

}  // namespace brq_bench
