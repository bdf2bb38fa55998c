// Timing of the stored-results JSON on the generated bridge frame (bridge_frame.hpp) at about 200k
// DOF with 10 load cases: filling the document from the results, writing its text and reading it
// back, each in MB/s of text, against the solve that produced the results, with the peak RSS.
//
// Build: make bench (the program lands in build-bench/bench/).
// Usage: results_json_bench [target DOF] [cases]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridge_frame.hpp"
#include "peak_rss.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_io/stored_results.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Self-weight of growing intensity with a sideways nodal push on another deck node per case.
void add_cases(brq_model::Model& model, const brq_bench::BridgeShape& shape, int cases) {
  using namespace brq_model;
  for (int c = 0; c < cases; ++c) {
    LoadCase lc{static_cast<Id>(c + 1), std::nullopt, {}};
    lc.loads.push_back(load::SelfWeight{F3{0.0, 0.0, -9.81 * (1.0 + 0.1 * c)}});
    const int station = (97 * c) % brq_bench::stations(shape);
    lc.loads.push_back(load::NodalForce{brq_bench::deck_node(shape, station, c % shape.girders),
                                        F6{30.0, 5.0 * c, 0, 0, 0, 0}});
    model.load_cases.push_back(std::move(lc));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double target = argc > 1 ? std::atof(argv[1]) : 2.0e5;
  const int cases = argc > 2 ? std::atoi(argv[2]) : 10;
  if (target <= 0 || target > brq_bench::kMaxBridgeDofs || cases <= 0 || cases > 1000) {
    std::fprintf(stderr, "usage: results_json_bench [target DOF] [cases 1..1000]\n");
    return 2;
  }
  const brq_bench::BridgeShape shape = brq_bench::shape_for(target);
  brq_model::Model model = brq_bench::generate_bridge(shape);
  add_cases(model, shape, cases);
  std::printf("%zu nodes (%zu DOF), %zu bars, %d cases\n", model.nodes.size(), 6 * model.nodes.size(),
              model.bars.size(), cases);

  auto t = Clock::now();
  const brq_analysis::StaticResults results = brq_analysis::solve_static(model);
  const double solve = seconds_since(t);
  std::printf("solve_static          %8.3f s                    peak %5ld MiB\n", solve, peak_rss_mb());

  t = Clock::now();
  const brq_io::StoredResults document = brq_io::stored_results_of(model, results, {"results_json_bench", ""});
  const double fill = seconds_since(t);
  std::printf("fill document         %8.3f s  (%5.1f%% of solve)  peak %5ld MiB\n", fill, 100.0 * fill / solve,
              peak_rss_mb());
  t = Clock::now();
  const std::string text = brq_io::results_to_json(document);
  const double write = seconds_since(t);
  const double mb = static_cast<double>(text.size()) / 1.0e6;
  std::printf("results_to_json       %8.3f s  %7.1f MB/s (%5.1f%% of solve, %.1f MB)  peak %5ld MiB\n", write,
              mb / write, 100.0 * write / solve, mb, peak_rss_mb());

  t = Clock::now();
  const brq_io::StoredResults back = brq_io::results_from_json(text);
  const double read = seconds_since(t);
  std::printf("results_from_json     %8.3f s  %7.1f MB/s (%5.1f%% of solve)  peak %5ld MiB\n", read, mb / read,
              100.0 * read / solve, peak_rss_mb());
  if (!(back == document) || brq_io::results_to_json(back) != text) {
    std::fprintf(stderr, "round trip changed the document\n");
    return 1;
  }
  std::printf("round trip: identical text\n");
  return 0;
}
