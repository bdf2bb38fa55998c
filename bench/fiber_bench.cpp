// Timing of the fibre section engine on a reinforced-concrete rectangle: one plane pass (law
// evaluations per second, heap allocations counted), the 72-direction interaction curve at 1,000
// and 10,000 fibres, and the full-equilibrium solve at 1,000 and 10,000 fibres from cold and warm
// starts. bench/fiber_sections_bench.py times the same calls from Python.
//
// Build: make bench (from the repository root; the program lands in build-bench/bench/).
// Usage: fiber_bench
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "brq_fiber/engine/interaction.hpp"
#include "brq_fiber/engine/section_engine.hpp"
#include "counting_new.hpp"
#include "fiber_section.hpp"

namespace {

using namespace brq_fiber::engine;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

volatile double g_sink = 0.0;  // keeps the timed passes from being optimised away

void time_plane_pass(const brq_bench::FiberSection& s) {
  const StrainPlane plane{-5e-4, 1e-3, 4e-3};
  const int reps = 2000;
  const long before = brq_fiber::testing::heap_allocations();
  auto t0 = Clock::now();
  for (int i = 0; i < reps; ++i) g_sink = g_sink + integrate(s.fibers, s.laws, plane).n;
  const double t_stress = seconds_since(t0);
  t0 = Clock::now();
  for (int i = 0; i < reps; ++i) g_sink = g_sink + tangent_resultants_raw(s.fibers, s.laws, plane).k[1][1];
  const double t_tangent = seconds_since(t0);
  const long allocations = brq_fiber::testing::heap_allocations() - before;
  const double evals = static_cast<double>(reps) * static_cast<double>(s.fibers.size());
  std::printf("plane pass, %zu fibres: %.1f M stress evaluations/s (integrate), %.1f M stress+tangent/s "
              "(tangent_resultants_raw); heap allocations in %d passes: %ld\n",
              s.fibers.size(), evals / t_stress / 1e6, evals / t_tangent / 1e6, 2 * reps, allocations);
}

void time_interaction(const brq_bench::FiberSection& s) {
  std::vector<double> alphas;
  for (int i = 0; i < 72; ++i) alphas.push_back(2.0 * std::numbers::pi * i / 72);
  const double n_target = -0.3 * 20e6 * 0.32;
  const auto t0 = Clock::now();
  const std::vector<InteractionPoint> points = interaction_curve(s.fibers, s.laws, alphas, AxialOptions{}, n_target);
  const double t = seconds_since(t0);
  std::printf("interaction_curve, 72 directions, %zu fibres: %.3f s (%.2f ms a direction); kappa[0] = %.6g\n",
              s.fibers.size(), t, 1e3 * t / 72, points[0].kappa);
}

void time_solve_resultants(const brq_bench::FiberSection& s) {
  const StrainPlane plane{-4e-4, 1.5e-3, 3e-3};
  const Resultants target = integrate(s.fibers, s.laws, plane);
  const StrainPlane near{plane.eps0 * 1.01, plane.theta_y * 0.99, plane.theta_z * 1.01};
  const int reps = 200;
  std::uint64_t cold_iterations = 0, warm_iterations = 0;
  auto t0 = Clock::now();
  for (int i = 0; i < reps; ++i) cold_iterations = solve_resultants(s.fibers, s.laws, target, std::nullopt, {}).iterations;
  const double t_cold = seconds_since(t0) / reps;
  t0 = Clock::now();
  for (int i = 0; i < reps; ++i) warm_iterations = solve_resultants(s.fibers, s.laws, target, near, {}).iterations;
  const double t_warm = seconds_since(t0) / reps;
  std::printf("solve_resultants, %zu fibres: cold %.1f us (%llu iterations), warm start 1%% off %.1f us (%llu iterations)\n",
              s.fibers.size(), 1e6 * t_cold, static_cast<unsigned long long>(cold_iterations), 1e6 * t_warm,
              static_cast<unsigned long long>(warm_iterations));
}

}  // namespace

int main() {
  const brq_bench::FiberSection small = brq_bench::rc_rectangle(24, 40, 40);     // 1,000 fibres
  const brq_bench::FiberSection large = brq_bench::rc_rectangle(80, 124, 80);    // 10,000 fibres
  time_plane_pass(small);
  time_plane_pass(large);
  time_interaction(small);
  time_interaction(large);
  time_solve_resultants(small);
  time_solve_resultants(large);
  return 0;
}
