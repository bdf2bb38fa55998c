// Timing of an influence line on a generated bridge frame (~200k DOF: five girders tied by cross
// beams, piers fixed at their base, abutments pinned) and of a 30-axle convoy swept over it.
//
// Usage: influence_bench [load_nodes=1000] [stations=6600]
// Build by hand against a component build (Release), from the repository root, one line each:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRQ_PYTHON=OFF
//     -DBRQ_ONLY="brq-model;brq-elements;brq-cable;brq-solver;brq-assembly;brq-analysis"
//   cmake --build build-bench --target brq_analysis
//   g++ -std=c++20 -O2 -DNDEBUG bench/influence_bench.cpp -Ibrq-analysis/include -Ibrq-model/include
//     -Ibrq-assembly/include -Ibrq-elements/include -Ibrq-solver/include -Ibrq-cable/include
//     build-bench/brq-analysis/libbrq_analysis.a build-bench/brq-assembly/libbrq_assembly.a
//     build-bench/brq-elements/libbrq_elements.a build-bench/brq-solver/libbrq_solver.a
//     build-bench/brq-cable/libbrq_cable.a build-bench/brq-model/libbrq_model.a
//     -lcholmod -lsuitesparseconfig -lopenblas -ltbb -o build-bench/influence_bench
//   build-bench/influence_bench
// Measured (8 cores): 1,000 load nodes on 200,952 DOF in 9.6 s, peak RSS 824 MB (764 MB with 64
// load nodes, 876 MB with 4,000); the convoy sweep 0.016 s.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "brq_analysis/influence_line.hpp"
#include "brq_model/model.hpp"
#include "brq_solver/blas.hpp"

namespace {

using namespace brq_model;

constexpr int kGirders = 5;
constexpr double kStation = 2.0;     // m between cross beams
constexpr double kGirderGap = 3.0;   // m between girders
constexpr int kPierEvery = 40;       // stations between piers
constexpr double kPierHeight = 12.0;

struct Bridge {
  Model model;
  std::vector<std::uint64_t> middle_girder;  // node ids along the middle girder
  Id probe_bar = 0;                           // a middle-girder bar near mid-bridge
};

Id add_node(Model& m, double x, double y, double z) {
  const Id id = static_cast<Id>(m.nodes.size()) + 1;
  m.nodes.push_back(Node{id, Vec3{x, y, z}});
  return id;
}

Id add_bar(Model& m, Id n1, Id n2, Id section) {
  Bar b;
  b.id = static_cast<Id>(m.bars.size()) + 1;
  b.n1 = n1;
  b.n2 = n2;
  b.section = section;
  b.material = 1;
  m.bars.push_back(b);
  return b.id;
}

Bridge make_bridge(int stations) {
  Bridge br;
  Model& m = br.model;
  m.materials.push_back(Material{1, std::nullopt, 3.5e7, 0.2, 2.5, 9.81, 1e-5});  // kN/m², t/m³
  const auto section = [&](Id id, double a, double ix, double iy, double iz) {
    Props p;
    p.sx = a;
    p.ix = ix;
    p.iy = iy;
    p.iz = iz;
    m.sections.push_back(Section{id, std::nullopt, SectionConstant{p}});
  };
  section(1, 0.9, 0.05, 0.45, 0.2);   // girder
  section(2, 0.3, 0.01, 0.03, 0.02);  // cross beam
  section(3, 4.0, 1.5, 1.2, 1.2);     // pier

  std::vector<std::vector<Id>> deck(kGirders);
  for (int s = 0; s < stations; ++s)
    for (int g = 0; g < kGirders; ++g) deck[g].push_back(add_node(m, s * kStation, g * kGirderGap, 0.0));
  const int mid = kGirders / 2;
  for (int g = 0; g < kGirders; ++g)
    for (int s = 0; s + 1 < stations; ++s) {
      const Id bar = add_bar(m, deck[g][s], deck[g][s + 1], 1);
      if (g == mid && s == stations / 2 + 7) br.probe_bar = bar;
    }
  for (int s = 0; s < stations; ++s)
    for (int g = 0; g + 1 < kGirders; ++g) add_bar(m, deck[g][s], deck[g + 1][s], 2);

  constexpr Flags6 kFixed{true, true, true, true, true, true};
  constexpr Flags6 kPinned{true, true, true, false, false, false};
  constexpr Flags6 kSliding{false, true, true, false, false, false};
  for (int g = 0; g < kGirders; ++g) {
    m.supports.push_back(Support{deck[g].front(), kPinned, SupportRigid{}, std::nullopt});
    m.supports.push_back(Support{deck[g].back(), kSliding, SupportRigid{}, std::nullopt});
  }
  for (int s = kPierEvery; s + kPierEvery / 2 < stations; s += kPierEvery) {
    Id top = deck[mid][s];
    const double x = s * kStation, y = mid * kGirderGap;
    for (int level = 1; level <= 3; ++level) {
      const Id below = add_node(m, x, y, -kPierHeight * level / 3.0);
      add_bar(m, top, below, 3);
      top = below;
    }
    m.supports.push_back(Support{top, kFixed, SupportRigid{}, std::nullopt});
  }
  for (Id id : deck[mid]) br.middle_girder.push_back(static_cast<std::uint64_t>(id));
  return br;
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

int main(int argc, char** argv) {
  const int load_count = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int stations = argc > 2 ? std::atoi(argv[2]) : 6600;
  if (load_count < 1 || stations < 2 * kPierEvery) {
    std::fprintf(stderr, "usage: influence_bench [load_nodes>=1] [stations>=%d]\n", 2 * kPierEvery);
    return 2;
  }
  brq_solver::init_blas();

  auto t0 = std::chrono::steady_clock::now();
  const Bridge br = make_bridge(stations);
  std::printf("model: %zu nodes (%zu DOF before supports), %zu bars, built in %.2f s, peak RSS %.0f MB\n",
              br.model.nodes.size(), 6 * br.model.nodes.size(), br.model.bars.size(), seconds_since(t0),
              peak_rss_mb());

  // Load nodes spread evenly along the middle girder, in order of increasing x.
  std::vector<std::uint64_t> load_nodes;
  const std::size_t n = br.middle_girder.size();
  for (int k = 0; k < load_count; ++k)
    load_nodes.push_back(br.middle_girder[(n - 1) * static_cast<std::size_t>(k) / std::max(1, load_count - 1)]);

  t0 = std::chrono::steady_clock::now();
  const brq_analysis::InfluenceLine line = brq_analysis::influence_line(
      br.model, brq_analysis::influence::BarForce{4, br.probe_bar, 0.5}, load_nodes, 2);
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
