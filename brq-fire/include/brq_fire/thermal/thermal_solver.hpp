// Explicit finite-volume conduction in a Voronoi-meshed section: one temperature per cell, heat
// through the interior facets and through the boundary facets under one condition per polygon
// edge; forward Euler sub-steps under a stability limit, properties re-evaluated each sub-step.
// Temperatures °C, time s, lengths m, resistances m² K/W.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "brq_fiber/material/fire_material.hpp"
#include "brq_fiber/mesh/fiber_mesh.hpp"

namespace brq_fire::thermal {

struct Adiabatic {};
struct Wall {
  double t_surface_c = 20.0;  // surface held at this temperature
  double resistance = 0.0;    // protection between surface and cell
};
struct Gas {
  double t_gas_c = 20.0;
  double alpha_conv = 0.0;  // W/(m² K)
  double emissivity = 0.0;  // resultant, in [0, 1]
  double resistance = 0.0;
};
using EdgeBc = std::variant<Adiabatic, Wall, Gas>;

struct StepReport {
  std::uint64_t substeps = 0;
  double smallest_substep = 0.0;  // s
};

// Borrows the mesh and the material: both must outlive the solver.
class ThermalSolver {
 public:
  // Throws ThermalError: condition count, the first invalid condition, a conducting cell without
  // a positive area.
  static ThermalSolver create(const brq_fiber::mesh::FiberMesh& mesh,
                              const brq_fiber::material::FireMaterial& material, std::vector<EdgeBc> edge_bcs);
  // The solver keeps references: temporaries would dangle.
  static ThermalSolver create(brq_fiber::mesh::FiberMesh&&, const brq_fiber::material::FireMaterial&,
                              std::vector<EdgeBc>) = delete;
  static ThermalSolver create(const brq_fiber::mesh::FiberMesh&, brq_fiber::material::FireMaterial&&,
                              std::vector<EdgeBc>) = delete;

  // Checks the field (ThermalError), then the stable sub-step for it.
  double stable_dt(std::span<const double> temps) const;
  // cfl_safety times the smallest cell capacity over its conductance sum; +inf without conductance.
  double stable_dt_unchecked(std::span<const double> temps, std::span<const double> conductivities) const;

  // Advances `temps` by dt seconds. On any failure (ThermalError, or the internal fault of a broken
  // material or cfl_safety) the field is left exactly as it was.
  StepReport step(std::span<double> temps, double dt) const;

  const std::vector<EdgeBc>& edge_bcs() const noexcept { return edge_bcs_; }

  double cfl_safety = 0.9;             // in (0, 1]
  std::uint64_t max_substeps = 1000000;

 private:
  ThermalSolver(const brq_fiber::mesh::FiberMesh& mesh, const brq_fiber::material::FireMaterial& material,
                std::vector<EdgeBc> edge_bcs)
      : mesh_(&mesh), material_(&material), edge_bcs_(std::move(edge_bcs)) {}
  void check_field(std::span<const double> temps) const;
  double stable_dt_into(std::span<const double> temps, std::span<const double> conductivities,
                        std::vector<double>& conductance_sum) const;
  void substep(std::span<double> temps, double h, const std::vector<double>& conductivities,
               std::vector<double>& inflow) const;

  const brq_fiber::mesh::FiberMesh* mesh_;
  const brq_fiber::material::FireMaterial* material_;
  std::vector<EdgeBc> edge_bcs_;
};

// Surface temperature (kelvin) of a gas-exposed face: the root of
// α (T_g - P) + ε σ (T_g⁴ - P⁴) = (P - T_c) / H, all in kelvin, by Newton from the linear
// solution (at most 200 iterations, the last value kept).
double gas_surface_kelvin(double t_gas_k, double t_cell_k, double alpha, double emissivity, double h_resistance);

}  // namespace brq_fire::thermal
