// Timing of the material-nonlinear frame solve on multi-bay portals of fibre bars (bilinear
// steel, 5 Gauss-Lobatto stations), loaded sideways to 70 %, 80 % and 99 % of the sway-collapse load
// in 4 substeps: time per Newton iteration split into element state determination, tangent fill,
// refactorisation and solve; the count of symbolic analyses; element iterations with and without
// warm starts; law evaluations per second.
//
// Without warm starts every element evaluation starts from zero forces, so its first estimate is
// the elastic one; where that estimate puts a station beyond its section's capacity, the element
// solves its forces and station planes together. Warm starts save element iterations. The rows at
// 99 % time the solve with its hinges on their capacity surfaces.
//
// The last rows solve the smaller portal at 80 % in N m, MN m and N mm, also loaded down at the
// beams' mid-spans: the Newton, element and section iteration counts and the sway must not
// depend on the units.
//
// Build: make bench (from the repository root; the program lands in build-bench/bench/).
// Usage: material_nl_bench
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "brq_model/builder.hpp"
#include "matnl/nl_system.hpp"

namespace {

using namespace brq_fiber;
using Clock = std::chrono::steady_clock;

constexpr double kE = 2.1e11, kFy = 3.55e8, kHeight = 4.0, kSpan = 6.0, kSide = 0.3;
constexpr brq_model::Flags6 kClamped{true, true, true, true, true, true};

// Units of force and length in N and m: the model is built in them.
struct Units {
  double force = 1.0, length = 1.0;
  double stress() const { return force / (length * length); }
};

// A square kSide x kSide section cut into ny x nz fibres: the same plastic moment about both axes.
std::vector<Fiber> square_fibers(int ny, int nz, Units u = {}) {
  std::vector<Fiber> out;
  const double side = kSide / u.length;
  for (int i = 0; i < ny; ++i)
    for (int j = 0; j < nz; ++j)
      out.push_back({-side / 2 + (i + 0.5) * side / ny, -side / 2 + (j + 0.5) * side / nz, side * side / (ny * nz), 0});
  return out;
}

struct Case {
  brq_model::Model model;
  std::vector<matnl::FiberBarSpec> specs;
};

// `bays` bays: bays + 1 clamped columns, each beam in two bars; every bar a fibre bar. The
// horizontal load at the column heads totals `fraction` of the sway mechanism 2·(bays + 1)·Mp/h;
// `gravity` times that total presses down at each beam's mid-span.
Case portal(int bays, int ny, int nz, double fraction, Units u = {}, double gravity = 0.0) {
  brq_model::ModelBuilder b;
  brq_model::Material steel;
  steel.e = kE / u.stress();
  steel.nu = 0.3;
  b.add_material(steel);
  const double side = kSide / u.length, a = side * side, i = a * side * side / 12;
  b.add_section(brq_model::SectionConstant{brq_model::Props{.sx = a, .ix = 2.25 * i, .iy = i, .iz = i}});
  const auto bar = [&](brq_model::Id n1, brq_model::Id n2) {
    brq_model::Bar r;
    r.n1 = n1, r.n2 = n2, r.section = 1, r.material = 1;
    return b.add_bar(r);
  };
  std::vector<brq_model::Id> heads;
  std::vector<brq_model::Id> mids;
  for (int c = 0; c <= bays; ++c) {
    const brq_model::Id base = b.add_node(c * kSpan / u.length, 0.0, 0.0);
    heads.push_back(b.add_node(c * kSpan / u.length, 0.0, kHeight / u.length));
    b.add_support({base, kClamped, brq_model::SupportRigid{}, std::nullopt});
    bar(base, heads.back());
  }
  for (int c = 0; c < bays; ++c) {
    mids.push_back(b.add_node((c + 0.5) * kSpan / u.length, 0.0, kHeight / u.length));
    bar(heads[c], mids.back());
    bar(mids.back(), heads[c + 1]);
  }
  const double mp = kFy * kSide * kSide * kSide / 4;
  const double h_total = fraction * 2.0 * (bays + 1) * mp / kHeight / u.force;
  brq_model::LoadCase& lc = b.add_load_case();
  for (brq_model::Id head : heads) lc.loads.push_back(brq_model::load::NodalForce{head, {h_total / heads.size(), 0, 0, 0, 0, 0}});
  for (brq_model::Id mid : mids)
    if (gravity != 0.0) lc.loads.push_back(brq_model::load::NodalForce{mid, {0, 0, -gravity * h_total, 0, 0, 0}});

  Case out{b.model, {}};
  const std::vector<Fiber> fibers = square_fibers(ny, nz, u);
  for (const brq_model::Bar& r : b.model.bars)
    out.specs.push_back({r.id, fibers, {ambient::Bilinear{kE / u.stress(), kFy / u.stress(), std::nullopt}}, GaussLobatto{5}});
  return out;
}

void run(int bays, int ny, int nz, double fraction) {
  const Case c = portal(bays, ny, nz, fraction);
  matnl::MaterialNlOptions options;
  options.substeps = 4;
  const std::size_t fibers = static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz);
  std::printf("portal at %.0f %% of collapse, %zu fibre bars of %zu fibres:\n", 100.0 * fraction, c.specs.size(),
              fibers);
  for (bool cold : {false, true}) {
    // The fastest of three runs: the cores are shared.
    matnl::NewtonProfile p;
    double total = 0.0;
    std::uint64_t iterations = 0;
    try {
      for (int run = 0; run < 3; ++run) {
        matnl::NewtonProfile trial;
        trial.cold_starts = cold;
        const auto t0 = Clock::now();
        iterations = matnl::solve_material_nl_profiled(c.model, c.specs, options, &trial).iterations;
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        if (run == 0 || t < total) total = t, p = trial;
      }
    } catch (const matnl::MaterialNlError& e) {
      std::printf("  %s warm starts: refused: %s\n", cold ? "without" : "with", e.what());
      continue;
    }
    const double n = static_cast<double>(iterations);
    // Each station pass (the first of an evaluation, then one per element iteration) solves every
    // station, evaluating every law once at its start and once per section iteration; the section
    // iterations are those of the final solves, so the figure is an estimate.
    const double passes = static_cast<double>(p.element_iterations + p.evaluations * c.specs.size());
    const double per_solve = 1.0 + static_cast<double>(p.section_iterations) / static_cast<double>(p.station_solves);
    const double law_evals = passes * 5.0 * static_cast<double>(fibers) * per_solve;
    std::printf("  %s warm starts: %llu Newton iterations, %llu element evaluations, total %.3f s\n",
                cold ? "without" : "with", static_cast<unsigned long long>(iterations),
                static_cast<unsigned long long>(p.evaluations), total);
    std::printf("    per Newton iteration: element state %.3f ms, tangent fill %.3f ms, refactorisation %.3f ms, "
                "solve %.3f ms\n",
                1e3 * p.evaluate_s / n, 1e3 * p.tangent_s / n, 1e3 * p.factor_s / n, 1e3 * p.solve_s / n);
    std::printf("    symbolic analyses: %zu; element iterations %llu (%.2f per element evaluation)\n",
                p.symbolic_analyses, static_cast<unsigned long long>(p.element_iterations),
                static_cast<double>(p.element_iterations) / static_cast<double>(p.evaluations * c.specs.size()));
    std::printf("    law evaluations: about %.3g, %.1f M/s of element state time\n", law_evals,
                law_evals / p.evaluate_s / 1e6);
  }
}

// Iteration counts of one portal in three unit sets: each row should read the same.
void compare_units(int bays, int ny, int nz, double fraction, double gravity) {
  std::printf("portal of %d bays at %.0f %% of the sway collapse, %.1f of it down at mid-spans, by units:\n", bays,
              100.0 * fraction, gravity);
  const std::pair<const char*, Units> sets[] = {{"N m", {}}, {"MN m", {1e6, 1.0}}, {"N mm", {1.0, 1e-3}}};
  for (const auto& [name, units] : sets) {
    const Case c = portal(bays, ny, nz, fraction, units, gravity);
    matnl::MaterialNlOptions options;
    options.substeps = 4;
    matnl::NewtonProfile p;
    try {
      const matnl::MaterialNlSolution s = matnl::solve_material_nl_profiled(c.model, c.specs, options, &p);
      // Sway of the first column head (node 2), in m.
      std::printf("  %-5s %llu Newton iterations, %llu element evaluations, %llu element and %llu section iterations, "
                  "sway %.12e m\n",
                  name, static_cast<unsigned long long>(s.iterations), static_cast<unsigned long long>(p.evaluations),
                  static_cast<unsigned long long>(p.element_iterations),
                  static_cast<unsigned long long>(p.section_iterations), s.displacements[6] * units.length);
    } catch (const matnl::MaterialNlError& e) {
      std::printf("  %-5s refused: %s\n", name, e.what());
    }
  }
}

}  // namespace

// One thread's rate of the section pass the station solves are made of, on the benchmark section.
void time_law_pass(int ny, int nz) {
  const std::vector<Fiber> fibers = square_fibers(ny, nz);
  const std::vector<ambient::AmbientLaw> laws{ambient::Bilinear{kE, kFy, std::nullopt}};
  const engine::StrainPlane plane{2e-4, 1.5e-2, -4e-3};  // partly yielded
  const int reps = 20000;
  double sink = 0.0;
  const auto t0 = Clock::now();
  for (int i = 0; i < reps; ++i) sink += engine::tangent_resultants_raw(fibers, laws, plane).k[1][1];
  const double t = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("section pass, %zu bilinear fibres, one thread: %.1f M law evaluations/s (stress and tangent)%s\n",
              fibers.size(), static_cast<double>(reps) * static_cast<double>(fibers.size()) / t / 1e6,
              sink == 0.0 ? " " : "");
}

int main() {
  time_law_pass(10, 20);
  time_law_pass(20, 50);
  for (double fraction : {0.7, 0.8, 0.99})
    for (int bays : {3, 33}) {
      run(bays, 10, 20, fraction);
      run(bays, 20, 50, fraction);
    }
  compare_units(3, 10, 20, 0.8, 0.3);
}
