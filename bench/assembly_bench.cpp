// Numbering and assembly timings on a generated bridge frame (bridge_frame.hpp): a deck grillage
// of girders and cross-beams over many spans, carried by pier columns clamped at their feet and
// by abutment columns on springs.
//
// Build: make bench (from the repository root; the program lands in build-bench/bench/).
// Usage: assembly_bench [target DOF count=50000]   (one size per process: the peak RSS is per process)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include "bridge_frame.hpp"
#include "peak_rss.hpp"
#include "brq_assembly/assembly.hpp"
#include "brq_model/model.hpp"

namespace {

// Six girders 2.5 m apart, spans of 40 one-metre elements, a cross-beam every fifth station,
// piers and abutments of three columns (under every other girder), abutment columns on springs.
brq_bench::BridgeShape assembly_shape(double target_dofs) {
  brq_bench::BridgeShape base;
  base.girders = 6;
  base.per_span = 40;
  base.cross_beam_every = 5;
  base.girder_gap = 2.5;
  base.pier = {brq_bench::PierColumns::UnderEveryOtherGirder, 5, 12.0};
  base.abutment_columns = true;
  return brq_bench::shape_for(target_dofs, base);
}

// Traffic on every girder bar, self-weight and a thermal load on the first bar.
brq_model::LoadCase traffic(const brq_model::Model& m) {
  brq_model::LoadCase lc;
  lc.id = 1;
  for (const auto& bar : m.bars)
    if (bar.section == 1) lc.loads.push_back(brq_model::load::BarUniform{bar.id, brq_model::LoadFrame::Global, {0, 0, -9.0}});
  lc.loads.push_back(brq_model::load::SelfWeight{});
  lc.loads.push_back(brq_model::load::Thermal{1, 10.0, 0.0, 5.0});
  return lc;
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
  double target = 50000;
  if (argc > 1) {
    char* end = nullptr;
    target = std::strtod(argv[1], &end);
    if (end == argv[1] || *end != '\0' || !(target >= 1) || target > brq_bench::kMaxBridgeDofs || argc > 2) {
      std::fprintf(stderr, "usage: assembly_bench [target DOF 1..%.0f]\n", brq_bench::kMaxBridgeDofs);
      return 2;
    }
  }
  const brq_bench::BridgeShape shape = assembly_shape(target);
  const brq_model::Model m = brq_bench::generate_bridge(shape);
  const brq_model::LoadCase load_case = traffic(m);
  std::printf("%d spans: %zu nodes, %zu bars, %zu supports, model peak RSS %ld MB\n", shape.spans, m.nodes.size(),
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
    return brq_assembly::assemble_loads(load_case, index, bars, dofs, rotations);
  });
  std::printf("n_free %zu, stored entries %zu, numbering + assembly %.3f s, peak RSS %ld MB (rhs %zu)\n",
              dofs.n_free, k.colptr.back(), total, peak_rss_mb(), loads.rhs.size());
  return 0;
}
