// The recovery of the grillage's cases alone, repeated: separates the recovery's own work from the
// kernel's cost of handing out fresh pages for the result records.
//
// Usage: recovery_bench <spans> <cases> <repeats> [fresh|reused] [threads]
//   fresh (default): each repeat's records land in new pages, as in a real run.
//   reused: freed memory stays with the allocator (mmap off, no trimming), so every repeat after
//   the first writes into pages already mapped; the minimum is the recovery's own cost.
// Prints each repeat's time, its minimum and the result hash (the same for every repeat).
#include <malloc.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "grillage_deck.hpp"
#include "static_phases.hpp"
#include "brq_solver/blas.hpp"

int main(int argc, char** argv) {
  const std::size_t spans = argc >= 4 ? brq_bench::parse_count(argv[1], 10000) : 0;
  const std::size_t cases = argc >= 4 ? brq_bench::parse_count(argv[2], 10000) : 0;
  const std::size_t repeats = argc >= 4 ? brq_bench::parse_count(argv[3], 1000) : 0;
  const bool reused = argc >= 5 && std::strcmp(argv[4], "reused") == 0;
  const bool bad_mode = argc >= 5 && !reused && std::strcmp(argv[4], "fresh") != 0;
  const std::size_t threads = argc >= 6 ? brq_bench::parse_count(argv[5], 1024) : 1;
  if (spans == 0 || cases == 0 || repeats == 0 || threads == 0 || bad_mode) {
    std::fprintf(stderr, "usage: recovery_bench <spans> <cases> <repeats> [fresh|reused] [threads]\n");
    return 2;
  }
  if (reused) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
  }
  try {
    brq_solver::init_blas();
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    brq_bench::GrillageShape shape;
    shape.spans = static_cast<int>(spans);
    const brq_model::Model model = brq_bench::generate_grillage(shape, cases);
    const auto pipe = brq_analysis::StaticPipeline::build_prevalidated(model, brq_model::validate(model));
    brq_analysis::CaseLoads loads;
    for (const auto& c : model.load_cases)
      loads.push_back(brq_assembly::assemble_loads(c, pipe.index, pipe.bars, pipe.dofs, pipe.rotations));
    const brq_analysis::SolutionMatrix u = pipe.solve_gated(model.load_cases, cases, loads.free);
    double best = 0.0;
    std::uint64_t hash = 0;
    for (std::size_t r = 0; r < repeats; ++r) {
      const auto t0 = brq_bench::Clock::now();
      const auto results = pipe.recover_cases(model, model.load_cases, cases, u, loads);
      const double t = brq_bench::seconds_since(t0);
      best = r == 0 ? t : std::min(best, t);
      const std::uint64_t h = brq_bench::hash_results(results);
      if (r > 0 && h != hash) {
        std::fprintf(stderr, "recovery_bench: repeat %zu gave other bits\n", r);
        return 1;
      }
      hash = h;
      std::printf("  recover %.3f s\n", t);
    }
    std::printf("  %s pages, %zu threads: min %.3f s (%.0f ns per bar and case); result hash %016llx\n",
                reused ? "reused" : "fresh", threads, best, 1e9 * best / static_cast<double>(cases * model.bars.size()),
                static_cast<unsigned long long>(hash));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "recovery_bench: %s\n", e.what());
    return 2;
  }
  return 0;
}
