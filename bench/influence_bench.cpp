// Timing of an influence line on a generated bridge frame (bridge_frame.hpp; ~200k DOF: five
// girders tied by cross-beams, single-column piers under the middle girder, bearings at the
// abutments) and of a 30-axle convoy swept over it.
//
// Build: make bench (from the repository root; the program lands in build-bench/bench/).
// Usage: influence_bench [load_nodes=1000] [stations=6600]
//   load nodes are spread evenly along the middle girder (at most one per station); stations are
//   rounded to whole spans of 40.
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "bridge_frame.hpp"
#include "brq_analysis/influence/influence_line.hpp"
#include "brq_model/model.hpp"
#include "brq_solver/blas.hpp"

namespace {

using namespace brq_model;

// Five girders 3 m apart tied by a cross-beam at every 2 m station, spans of 40 stations on
// single-column piers under the middle girder, bearings at the abutments.
brq_bench::BridgeShape influence_shape(int stations) {
  brq_bench::BridgeShape s;
  s.girders = 5;
  s.per_span = 40;
  s.span_length = 80.0;
  s.girder_gap = 3.0;
  s.cross_beam_every = 1;
  s.pier = {brq_bench::PierColumns::UnderMiddleGirder, 3, 12.0};
  s.spans = std::max(1, static_cast<int>(std::lround(static_cast<double>(stations - 1) / s.per_span)));
  return s;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
}

}  // namespace

// A whole decimal number within [lo, hi], or lo - 1 when the text is anything else.
static long parse_int(const char* text, long lo, long hi) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  return errno != 0 || end == text || *end != '\0' || v < lo || v > hi ? lo - 1 : v;
}

int main(int argc, char** argv) {
  constexpr long kMinStations = 80, kMaxStations = 1000000;
  const long stations = argc > 2 ? parse_int(argv[2], kMinStations, kMaxStations) : 6600;
  // Distinct load nodes only: at most one per station of the middle girder.
  const long load_count = argc > 1 ? parse_int(argv[1], 1, std::max(stations, 1L)) : 1000;
  if (argc > 3 || load_count < 1 || stations < kMinStations) {
    std::fprintf(stderr, "usage: influence_bench [load_nodes 1..stations] [stations %ld..%ld]\n", kMinStations,
                 kMaxStations);
    return 2;
  }
  brq_solver::init_blas();

  auto t0 = std::chrono::steady_clock::now();
  const brq_bench::BridgeShape shape = influence_shape(static_cast<int>(stations));
  const Model model = brq_bench::generate_bridge(shape);
  const int n_stations = brq_bench::stations(shape), mid = shape.girders / 2;
  const Id probe_bar = brq_bench::girder_bar(shape, n_stations / 2 + 7, mid);  // near mid-bridge
  std::printf("model: %zu nodes (%zu DOF before supports), %zu bars, built in %.2f s, peak RSS %.0f MB\n",
              model.nodes.size(), 6 * model.nodes.size(), model.bars.size(), seconds_since(t0), peak_rss_mb());

  // Load nodes spread evenly along the middle girder, in order of increasing x.
  std::vector<std::uint64_t> load_nodes;
  const long last = std::min<long>(load_count, n_stations) - 1;
  for (long k = 0; k <= last; ++k) {
    const long st = last > 0 ? (n_stations - 1) * k / last : 0;
    load_nodes.push_back(static_cast<std::uint64_t>(brq_bench::deck_node(shape, static_cast<int>(st), mid)));
  }

  t0 = std::chrono::steady_clock::now();
  const brq_analysis::InfluenceLine line = brq_analysis::influence_line(
      model, brq_analysis::influence::BarForce{4, probe_bar, 0.5}, load_nodes, 2);
  std::printf("influence line: %zu load nodes, one factorisation, blocks of %zu columns: %.2f s, peak RSS %.0f MB\n",
              line.values.size(), brq_analysis::kInfluenceBatchColumns, seconds_since(t0), peak_rss_mb());
  const auto [pos, neg] = line.signed_integrals();
  std::printf("  areas: +%.6g / %.6g\n", pos, neg);

  std::vector<brq_analysis::Axle> axles;
  for (int a = 0; a < 30; ++a) axles.push_back({-1.5 * a, 100.0 + 5.0 * (a % 4)});
  t0 = std::chrono::steady_clock::now();
  const auto [mx, mn] = line.moving_load_extreme(axles, 100000);
  std::printf("moving_load_extreme: 1e5 steps x 30 axles: %.3f s (max %.6g, min %.6g)\n", seconds_since(t0), mx, mn);
  return 0;
}
