// The fire solve of a frame with heated bars. Each heated bar is condensed, per iteration, into a
// composite hot section and an imposed strain on a working copy of the model; the linear static
// solve gives its forces, from which the fibre strains, stresses and moduli are recomputed until
// forces and moduli settle. Tangent iterations are Newton steps: every fibre answers with its law
// linearised about its last state.
//
// The working bar's axis follows the hot centroid (yc, zc) through rigid end offsets, so the
// forces of a heated bar in the returned case are taken about that axis. The frame section holds
// I_y and I_z only: EI_yz acts on the imposed curvatures and the fibre recovery, not on the
// frame's stiffness. Forces are recovered at one abscissa (`recovery_xi`): subdivide heated bars
// whose forces vary along them. Concrete starts at its zero-strain secant 1.5 f_c,θ/ε_c1,θ, not at
// e_20 k_E, so an all-20 °C fire solve is not the cold solve.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "brq_analysis/results/case_result.hpp"
#include "brq_fiber/material/fire_material.hpp"
#include "brq_fiber/mesh/fiber_mesh.hpp"
#include "brq_fiber/section/composite_section.hpp"
#include "brq_fiber/steel_fire/steel_fire_material.hpp"
#include "brq_fire/newton/fire_error.hpp"
#include "brq_model/model.hpp"

namespace brq_fire {

struct NewtonOptions {
  std::uint64_t periode = 5;  // every periode-th iteration uses secant moduli, the others tangents
  std::uint64_t max_iterations = 200;
  double tol_modulus = 1e-10;  // relative to the bar's largest initial fibre modulus
  double tol_force = 1e-9;
  double recovery_xi = 0.5;  // where each heated bar's forces are read
  double eps_dead = 1e-14;   // tensile concrete strain still counted as unstrained
};

}  // namespace brq_fire

namespace brq_fire::newton {

// One steel fibre of a heated section; its law is borrowed.
struct RebarFiber {
  double y = 0.0, z = 0.0, area = 0.0;
  const brq_fiber::steel_fire::SteelFireMaterial& material;
  double temp_c = 20.0;
};

// One heated bar; everything is borrowed for the duration of the solve.
struct FireBar {
  std::int64_t bar = 0;
  const brq_fiber::mesh::FiberMesh& mesh;  // its y, z are the bar's local section axes
  const brq_fiber::material::FireMaterial& material;
  std::span<const double> temps_c;  // one per mesh fibre, °C
  std::span<const RebarFiber> rebar;
};

struct FireBarState {
  std::int64_t bar = 0;
  brq_fiber::section::CompositeSection section;
  double eps_xx = 0.0, theta_z = 0.0, theta_y = 0.0;  // ε = eps_xx + θ_z (y − yc) + θ_y (z − zc)
  double n = 0.0, mz = 0.0, my = 0.0;                 // Σ σA, Σ σA (y − yc), Σ σA (z − zc)
  std::vector<double> fiber_strain, fiber_stress, fiber_modulus;  // concrete, mesh order
  std::vector<double> steel_strain, steel_stress, steel_modulus;  // rebar, input order
};

struct FireSolution {
  brq_analysis::CaseResult case_result;  // non-superposable
  std::vector<FireBarState> bars;        // input order
  std::uint64_t iterations = 0;          // static solves made
};

// Throws FireError; the model is only read.
FireSolution solve_fire(const brq_model::Model& model, std::span<const FireBar> bars, const NewtonOptions& options);

}  // namespace brq_fire::newton
