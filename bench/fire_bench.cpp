// Fire chain timing: the fibre mesh (build on random germs, build_section on an L) from 1e3 to 1e5
// germs, and a 120-minute ISO fire on a rectangle and an I girder at 10 and 5 mm, with the
// smallest sub-step with and without the seam facets of the girder's pieces; then the fire's
// outer steps replayed for the sub-steps the history does not keep (the smallest one taken, tail
// remainders of an outer step included, and the smallest stable sub-step at a step's start).
// Usage: fire_bench
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "brq_fiber/mesh/fiber_mesh.hpp"
#include "brq_fire/thermal/thermal_solver.hpp"
#include "brq_fire/transient/thermal_history.hpp"

namespace {

using brq_fiber::mesh::FiberMesh;
using brq_fiber::mesh::Point;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void mesh_growth() {
  std::printf("mesh growth (time / (n log2 n) should stay flat)\n");
  const std::vector<Point> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<Point> l{{0, 0}, {1, 0}, {1, 0.5}, {0.5, 0.5}, {0.5, 1}, {0, 1}};
  for (std::size_t n : {1000u, 10000u, 100000u}) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(1e-6, 1.0 - 1e-6);
    std::vector<Point> germs(n);
    for (auto& g : germs) g = {u(rng), u(rng)};
    auto t0 = std::chrono::steady_clock::now();
    const FiberMesh a = FiberMesh::build(square, germs, 0.0);
    const double tb = seconds_since(t0);
    const double spacing = std::sqrt(0.75 / static_cast<double>(n));
    t0 = std::chrono::steady_clock::now();
    const FiberMesh b = FiberMesh::build_section(l, spacing, 0.0);
    const double ts = seconds_since(t0);
    const auto nlogn = [](std::size_t k) { return static_cast<double>(k) * std::log2(static_cast<double>(k)); };
    std::printf("  build         n = %6zu  %8.4f s  %6.3f us/(n log n)\n", a.germs.size(), tb, 1e6 * tb / nlogn(n));
    std::printf("  build_section n = %6zu  %8.4f s  %6.3f us/(n log n)\n", b.germs.size(), ts,
                1e6 * ts / nlogn(b.germs.size()));
  }
}

// Seam facets are the interior facets whose distance is not the germ distance.
FiberMesh without_seams(FiberMesh m) {
  std::vector<brq_fiber::mesh::InteriorFacet> kept;
  for (const auto& f : m.interior_facets) {
    const double d = std::hypot(m.germs[f.j][0] - m.germs[f.i][0], m.germs[f.j][1] - m.germs[f.i][1]);
    if (std::abs(d - f.distance) <= 1e-12 * d) kept.push_back(f);
  }
  m.interior_facets = std::move(kept);
  return m;
}

// The history's outer steps again, each with the gas of its start as the history takes it.
struct SubstepReplay {
  std::uint64_t substeps = 0;
  double smallest = std::numeric_limits<double>::infinity();         // as taken
  double smallest_stable = std::numeric_limits<double>::infinity();  // at each step's start
};

SubstepReplay replay_substeps(const FiberMesh& m, const brq_fiber::material::FireMaterial& material,
                              const std::vector<brq_fire::transient::EdgeExposure>& exposures,
                              const brq_fire::transient::ThermalHistory& h) {
  SubstepReplay r;
  std::vector<double> t(m.areas.size(), 20.0);
  for (std::uint64_t q = 0; q < h.n_steps; ++q) {
    const double t_min = h.dt * static_cast<double>(q) / 60.0;
    std::vector<brq_fire::thermal::EdgeBc> bcs;
    for (const auto& e : exposures) {
      if (e.curve) {
        bcs.emplace_back(brq_fire::thermal::Gas{e.curve->gas_temperature_c(t_min), e.curve->alpha_c(), 0.7,
                                                e.resistance});
      } else {
        bcs.emplace_back(brq_fire::thermal::Adiabatic{});
      }
    }
    const auto solver = brq_fire::thermal::ThermalSolver::create(m, material, std::move(bcs));
    r.smallest_stable = std::min(r.smallest_stable, solver.stable_dt(t));
    const auto step = solver.step(t, h.dt);
    r.substeps += step.substeps;
    r.smallest = std::min(r.smallest, step.smallest_substep);
  }
  return r;
}

void fire(const char* label, const std::vector<Point>& polygon, double spacing, std::size_t unexposed_edge) {
  const brq_fiber::material::FireMaterial concrete{false, 1.5, 2400.0, 30e9, 30e6, false};
  const FiberMesh m = FiberMesh::build_section(polygon, spacing, 0.0);
  std::vector<brq_fire::transient::EdgeExposure> e(polygon.size());
  for (std::size_t k = 0; k < e.size(); ++k) {
    if (k != unexposed_edge) e[k].curve = brq_fire::curves::ExposureCurve::standard();
  }
  // Smallest stable sub-step of a section at 1000 °C under gas on every exposed edge.
  std::vector<brq_fire::thermal::EdgeBc> bcs(polygon.size(), brq_fire::thermal::Adiabatic{});
  for (std::size_t k = 0; k < e.size(); ++k) {
    if (e[k].curve) bcs[k] = brq_fire::thermal::Gas{1000.0, 25.0, 0.7, 0.0};
  }
  const std::vector<double> hot(m.germs.size(), 1000.0);
  const double dt_seams = brq_fire::thermal::ThermalSolver::create(m, concrete, bcs).stable_dt(hot);
  const FiberMesh cut = without_seams(m);
  const double dt_cut = brq_fire::thermal::ThermalSolver::create(cut, concrete, bcs).stable_dt(hot);

  const auto t0 = std::chrono::steady_clock::now();
  const auto h = brq_fire::transient::solve_thermal_history(m, concrete, e, 0.7, 20.0, 120.0, 64);
  const double s = seconds_since(t0);
  double hottest = 0.0, coolest = 1e9;
  for (double t : h.final_temps) {
    hottest = std::max(hottest, t);
    coolest = std::min(coolest, t);
  }
  std::printf("  %-10s %4.0f mm  cells %6zu  facets %6zu+%5zu  steps %4lu  outer dt %6.3f s  sub-steps %7lu  %7.3f s"
              "  stable dt at 1000 °C %6.3f s (%6.3f without seams)  final %5.0f..%5.0f °C\n",
              label, spacing * 1000.0, m.germs.size(), m.interior_facets.size(), m.boundary_facets.size(),
              static_cast<unsigned long>(h.n_steps), h.dt, static_cast<unsigned long>(h.total_substeps), s, dt_seams,
              dt_cut, coolest, hottest);
  const SubstepReplay r = replay_substeps(m, concrete, e, h);
  std::printf("  %-10s %4.0f mm  sub-steps replayed %7lu (%s the history's)  smallest taken %.3e s  smallest "
              "stable at a step's start %6.3f s\n",
              label, spacing * 1000.0, static_cast<unsigned long>(r.substeps),
              r.substeps == h.total_substeps ? "equal to" : "NOT equal to", r.smallest, r.smallest_stable);
}

}  // namespace

int main() {
  mesh_growth();
  std::printf("120-minute ISO fire, emissivity 0.7, top edge unexposed\n");
  const std::vector<Point> rect{{0, 0}, {0.3, 0}, {0.3, 0.5}, {0, 0.5}};
  const std::vector<Point> girder{{0, 0},     {0.6, 0},    {0.6, 0.15}, {0.4, 0.15}, {0.4, 0.75}, {0.6, 0.75},
                                  {0.6, 0.9}, {0, 0.9},    {0, 0.75},   {0.2, 0.75}, {0.2, 0.15}, {0, 0.15}};
  for (double spacing : {0.01, 0.005}) {
    fire("rectangle", rect, spacing, 2);
    fire("I girder", girder, spacing, 6);
  }
}
