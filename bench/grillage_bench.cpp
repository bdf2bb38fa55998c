// Timing of the linear static pipeline, phase by phase, on the plain deck grillage of
// grillage_deck.hpp: 8 girders, 30 m spans, a cross-beam at every element. 6 spans give 104k DOF,
// 58 spans 1M DOF; bench/grillage_compare.py times the same deck against another frame program.
//
// Build: make bench (the program lands in build-bench/bench/).
// Usage: grillage_bench <spans> <cases> [threads...]
//   With no thread count it runs with one worker thread and with all cores (pin it with taskset
//   for one core). Every run of one process must give bit-identical results (exit status 1
//   otherwise, 2 on bad arguments). Peak RSS covers all runs of the process: time memory with one.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "grillage_deck.hpp"
#include "static_phases.hpp"
#include "brq_solver/blas.hpp"

int main(int argc, char** argv) {
  const std::size_t spans = argc >= 3 ? brq_bench::parse_count(argv[1], 10000) : 0;
  const std::size_t cases = argc >= 3 ? brq_bench::parse_count(argv[2], 10000) : 0;
  std::vector<std::size_t> threads;
  for (int i = 3; i < argc; ++i) threads.push_back(brq_bench::parse_count(argv[i], 1024));
  bool bad = spans == 0 || cases == 0;
  for (std::size_t n : threads) bad = bad || n == 0;
  if (bad) {
    std::fprintf(stderr, "usage: grillage_bench <spans 1..10000> <cases 1..10000> [threads...]\n");
    return 2;
  }
  try {
    brq_solver::init_blas();
    brq_bench::GrillageShape shape;
    shape.spans = static_cast<int>(spans);
    const brq_model::Model model = brq_bench::generate_grillage(shape, cases);
    std::printf("grillage %d girders x %d spans x %d elements: %zu nodes, %zu bars, %zu DOF, %zu cases\n",
                shape.girders, shape.spans, shape.per_span, model.nodes.size(), model.bars.size(),
                6 * model.nodes.size(), cases);
    return brq_bench::run_and_report(model, threads);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "grillage_bench: %s\n", e.what());
    return 2;
  }
}
