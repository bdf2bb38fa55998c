// Numbering and assembly timings on a generated bridge: a deck grillage of girders and
// cross-beams over many spans, carried by pier columns clamped at their feet.
//
// Usage: assembly_bench <target DOF count>   (one size per process: the peak RSS is per process)
// Hand build, after building the components in build-asm (Release):
//   g++ -std=c++20 -O2 -DNDEBUG -Ibrq-assembly/include -Ibrq-model/include -Ibrq-elements/include
//     -Ibrq-solver/include brq-assembly/bench/assembly_bench.cpp build-asm/brq-assembly/libbrq_assembly.a
//     build-asm/brq-elements/libbrq_elements.a build-asm/brq-solver/libbrq_solver.a
//     build-asm/brq-model/libbrq_model.a -ltbb -o build-asm/assembly_bench
// (one line, from the repository root).

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include "brq_assembly/assembly.hpp"
#include "brq_model/model.hpp"

namespace {

using brq_model::Id;

constexpr int kGirders = 6;
constexpr int kElementsPerSpan = 40;
constexpr int kCrossBeamEvery = 5;    // deck elements between cross-beams
constexpr int kPierElements = 5;
constexpr double kSpan = 40.0;
constexpr double kGirderSpacing = 2.5;
constexpr double kPierHeight = 12.0;

struct Bridge {
  brq_model::Model model;
  brq_model::LoadCase traffic;
};

brq_model::Props props(double a, double ix, double iy, double iz) {
  brq_model::Props p;
  p.sx = a;
  p.ix = ix;
  p.iy = iy;
  p.iz = iz;
  return p;
}

Bridge make_bridge(int spans) {
  Bridge b;
  auto& m = b.model;
  m.materials.push_back({1, std::nullopt, 3.5e10, 0.2, 2500.0, 9.81, 1e-5});
  m.sections.push_back({1, std::nullopt, brq_model::SectionConstant{props(0.9, 0.05, 0.4, 0.3)}});   // girder
  m.sections.push_back({2, std::nullopt, brq_model::SectionConstant{props(0.3, 0.01, 0.05, 0.02)}});  // cross-beam
  m.sections.push_back({3, std::nullopt, brq_model::SectionVarLin{props(2.0, 0.5, 0.8, 0.8), props(1.5, 0.4, 0.6, 0.6), 'z'}});

  const int per_line = spans * kElementsPerSpan + 1;
  const auto deck_id = [&](int g, int i) { return static_cast<Id>(g * per_line + i + 1); };
  for (int g = 0; g < kGirders; ++g)
    for (int i = 0; i < per_line; ++i)
      m.nodes.push_back({deck_id(g, i), {kSpan * i / kElementsPerSpan, kGirderSpacing * g, 0.0}});

  Id bar_id = 1;
  const auto add_bar = [&](Id n1, Id n2, Id section) -> brq_model::Bar& {
    brq_model::Bar bar;
    bar.id = bar_id++;
    bar.n1 = n1;
    bar.n2 = n2;
    bar.section = section;
    bar.material = 1;
    m.bars.push_back(bar);
    return m.bars.back();
  };
  for (int g = 0; g < kGirders; ++g)
    for (int i = 0; i + 1 < per_line; ++i) add_bar(deck_id(g, i), deck_id(g, i + 1), 1).ecc_or = brq_model::Vec3{0, 0, -0.6};
  for (int i = 0; i < per_line; i += kCrossBeamEvery)
    for (int g = 0; g + 1 < kGirders; ++g) add_bar(deck_id(g, i), deck_id(g + 1, i), 2).releases.rz_ex = true;

  Id node_id = static_cast<Id>(m.nodes.size()) + 1;
  for (int s = 0; s <= spans; ++s) {
    const int i = s * kElementsPerSpan;
    for (int g = 0; g < kGirders; g += 2) {
      Id above = deck_id(g, i);
      const brq_model::Vec3 top = m.nodes[static_cast<std::size_t>(above - 1)].pos;
      for (int k = 1; k <= kPierElements; ++k) {
        m.nodes.push_back({node_id, {top.x, top.y, -kPierHeight * k / kPierElements}});
        add_bar(node_id, above, 3);
        above = node_id++;
      }
      const bool abutment = s == 0 || s == spans;
      brq_model::Support foot{above, {true, true, true, true, true, true}, brq_model::SupportRigid{}, std::nullopt};
      if (abutment) {
        brq_model::SupportElasticDiag springs;
        springs.stiffness = {1e9, 1e9, std::nullopt, std::nullopt, std::nullopt, 1e8};
        foot = {above, {false, false, true, true, true, false}, springs, 0.2};
      }
      m.supports.push_back(foot);
    }
  }

  b.traffic.id = 1;
  for (const auto& bar : m.bars)
    if (bar.section == 1) b.traffic.loads.push_back(brq_model::load::BarUniform{bar.id, brq_model::LoadFrame::Global, {0, 0, -9e3}});
  b.traffic.loads.push_back(brq_model::load::SelfWeight{});
  b.traffic.loads.push_back(brq_model::load::Thermal{1, 10.0, 0.0, 5.0});
  return b;
}

long peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

template <typename F>
auto timed(const char* what, F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  auto result = f();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("  %-18s %8.3f s   peak RSS %6ld MB\n", what, s, peak_rss_mb());
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const long target = argc > 1 ? std::atol(argv[1]) : 50000;
  // DOF per span: deck nodes and pier nodes, six components each.
  const long per_span = 6L * (kGirders * kElementsPerSpan + ((kGirders + 1) / 2) * kPierElements);
  const int spans = static_cast<int>(std::max(1L, target / per_span));
  const Bridge bridge = make_bridge(spans);
  const auto& m = bridge.model;
  std::printf("%d spans: %zu nodes, %zu bars, %zu supports, model peak RSS %ld MB\n", spans, m.nodes.size(),
              m.bars.size(), m.supports.size(), peak_rss_mb());

  const auto t0 = std::chrono::steady_clock::now();
  const auto index = timed("index", [&] { return brq_model::build_index(m); });
  const auto dofs = timed("numbering", [&] { return brq_assembly::DofMap::build(m, index); });
  const auto rotations = timed("node rotations", [&] { return brq_assembly::node_rotations(m, index); });
  const auto bars = timed("bar kinematics", [&] { return brq_assembly::bar_kinematics(m, index, rotations); });
  const auto springs = timed("springs", [&] { return brq_assembly::elastic_springs(m, index); });
  const auto k = timed("stiffness", [&] { return brq_assembly::assemble_stiffness(bars, dofs, springs); });
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const auto loads = timed("load vectors", [&] {
    return brq_assembly::assemble_loads(bridge.traffic, index, bars, dofs, rotations);
  });
  std::printf("n_free %zu, stored entries %zu, numbering + assembly %.3f s, peak RSS %ld MB (rhs %zu)\n",
              dofs.n_free, k.colptr.back(), total, peak_rss_mb(), loads.rhs.size());
  return 0;
}
