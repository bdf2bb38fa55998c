// Fire solve timing: the bridge frame of the static benchmarks at about 1e4 and 5e4 degrees of
// freedom (N, m, Pa), 5 kN down at every deck node, carrying 10 heated struts 3 m tall on deck
// nodes of its first span, each under 2 MN and heated on one face: a 0.6 × 1.5 m section of about
// 2,000 fibres and 10 bars on the hot face. (Heated girders of the deck itself, restrained by the
// continuous frame, do not converge: within a few iterations their concrete is dead under the
// restrained thermal bowing.) Prints the iterations, the time per iteration, the share of the
// static solve in it (the fastest of three solves of the input model) and the peak memory; first
// the same struts alone, clamped, for the cost of the fibre work.
// Usage: fire_solve_bench
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bridge_frame.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_fire/newton/fire_solve.hpp"
#include "child_peak.hpp"

namespace {

using brq_fiber::mesh::FiberMesh;
using brq_fiber::mesh::Point;
using namespace brq_fire::newton;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr int kStruts = 10;

// The bridge in newtons with the struts, bars ids first_strut ... first_strut + 9.
brq_model::Model bridge_with_struts(double target_dofs, brq_model::Id& first_strut) {
  const brq_bench::BridgeShape shape = brq_bench::shape_for(target_dofs);
  brq_model::ModelBuilder b;
  b.model = brq_bench::deck_loaded_bridge(shape);
  b.next = {static_cast<brq_model::Id>(b.model.nodes.size()) + 1, 4, 2, static_cast<brq_model::Id>(b.model.bars.size()) + 1,
            1, 2};
  b.model.materials[0].e *= 1e3;
  b.model.materials[0].alpha_temp.reset();
  auto& loads = b.model.load_cases[0].loads;
  for (brq_model::Load& load : loads) std::get<brq_model::load::NodalForce>(load).values[2] = -5e3;
  const brq_model::Id section = b.add_section(brq_model::SectionConstant{{.sx = 0.9, .ix = 0.1, .iy = 0.17, .iz = 0.027}});
  first_strut = b.next.bar;
  for (int k = 0; k < kStruts; ++k) {
    const brq_model::Id base = brq_bench::deck_node(shape, 4 + 3 * k, k % shape.girders);
    const brq_model::Vec3 p = b.model.nodes[static_cast<std::size_t>(base - 1)].pos;
    const brq_model::Id top = b.add_node(p.x, p.y, p.z + 3.0);
    brq_model::Bar bar;
    bar.n1 = base;
    bar.n2 = top;
    bar.section = section;
    bar.material = 1;
    b.add_bar(bar);
    loads.emplace_back(brq_model::load::NodalForce{top, {0, 0, -2e6, 0, 0, 0}});
  }
  return std::move(b.model);
}

// The struts alone, each clamped at its foot: what an iteration costs beside a frame's solve.
brq_model::Model struts_alone(brq_model::Id& first_strut) {
  brq_model::ModelBuilder b;
  brq_model::Material m;
  m.e = 3.4e10;
  const brq_model::Id mat = b.add_material(m);
  const brq_model::Id section = b.add_section(brq_model::SectionConstant{{.sx = 0.9, .ix = 0.1, .iy = 0.17, .iz = 0.027}});
  brq_model::LoadCase& lc = b.add_load_case();
  first_strut = b.next.bar;
  for (int k = 0; k < kStruts; ++k) {
    const brq_model::Id foot = b.add_node(10.0 * k, 0.0, 0.0);
    const brq_model::Id top = b.add_node(10.0 * k, 0.0, 3.0);
    brq_model::Bar bar;
    bar.n1 = foot;
    bar.n2 = top;
    bar.section = section;
    bar.material = mat;
    b.add_bar(bar);
    b.add_support({foot, {true, true, true, true, true, true}, brq_model::SupportRigid{}, std::nullopt});
    lc.loads.emplace_back(brq_model::load::NodalForce{top, {0, 0, -2e6, 0, 0, 0}});
  }
  return std::move(b.model);
}

void run(double target_dofs) {
  brq_model::Id first_strut = 0;
  const brq_model::Model model =
      target_dofs > 0.0 ? bridge_with_struts(target_dofs, first_strut) : struts_alone(first_strut);
  const brq_fiber::material::FireMaterial concrete{false, 1.5, 2400.0, 3.4e10, 35e6, false};
  const auto rebar_steel = brq_fiber::steel_fire::SteelFireMaterial::reinforcing(200e9, 500e6, 0);
  const std::vector<Point> rectangle{{-0.3, -0.75}, {0.3, -0.75}, {0.3, 0.75}, {-0.3, 0.75}};
  const FiberMesh mesh = FiberMesh::build_section(rectangle, std::sqrt(0.9 / 2000.0), 0.0);
  std::vector<double> temps(mesh.germs.size());
  for (std::size_t j = 0; j < temps.size(); ++j) temps[j] = 20.0 + 780.0 * std::exp(-(mesh.germs[j][1] + 0.75) / 0.05);
  std::vector<RebarFiber> rebar;
  for (int i = 0; i < 10; ++i) rebar.push_back({-0.25 + 0.5 * i / 9.0, -0.7, 3e-3, rebar_steel, 450.0});
  std::vector<FireBar> bars;
  for (int k = 0; k < kStruts; ++k) bars.push_back({first_strut + k, mesh, concrete, temps, rebar});

  // The fastest of three static solves of the input model stands for one iteration's solve.
  double static_s = 0.0;
  std::size_t dofs = 0;
  for (int repeat = 0; repeat < 3; ++repeat) {
    const auto t = std::chrono::steady_clock::now();
    dofs = brq_analysis::solve_static(model).cases[0].u_full.size();
    const double s = seconds_since(t);
    static_s = repeat == 0 ? s : std::min(static_s, s);
  }
  const auto t0 = std::chrono::steady_clock::now();
  const FireSolution s = solve_fire(model, bars, {});
  const double total = seconds_since(t0);
  const double per = total / static_cast<double>(s.iterations);
  std::printf("  %zu DOF, %zu fibres per bar: %llu iterations, %.3f s, %.4f s per iteration, static solve %.4f s "
              "(%.0f %%), fibre work and copies %.4f s per iteration\n",
              dofs, mesh.germs.size() + rebar.size(),
              static_cast<unsigned long long>(s.iterations), total, per, static_s, 100.0 * static_s / per,
              per - static_s);
}

}  // namespace

int main() {
  std::printf("fire solve, 10 heated struts on a bridge frame\n");
  for (const double dofs : {0.0, 1e4, 5e4}) run_in_child([&] { run(dofs); });
  return 0;
}
