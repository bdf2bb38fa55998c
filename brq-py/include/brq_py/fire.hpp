// The classes and functions of the hot steel laws, the composite hot section, the exposure curves
// and edge conditions, the thermal analysis and the fire-solve inputs.
#pragma once

#include <cstdint>
#include <vector>

#include "brq_analysis/results/static_results.hpp"
#include "brq_fiber/section/composite_section.hpp"
#include "brq_fiber/steel_fire/steel_fire_material.hpp"
#include "brq_fire/curves/exposure_curve.hpp"
#include "brq_fire/newton/fire_solve.hpp"
#include "brq_fire/thermal/thermal_solver.hpp"
#include "brq_fire/transient/thermal_history.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

// One steel fibre of a heated section with its own copy of the steel law.
struct PyRebarFiber {
  double y = 0.0, z = 0.0, area = 0.0;
  brq_fiber::steel_fire::SteelFireMaterial material;
  double temp_c = 0.0;
};

// One heated bar with its own copies of the mesh, the concrete law, the temperatures and the steel
// fibres.
struct PyFireBar {
  std::int64_t bar = 0;
  brq_fiber::mesh::FiberMesh mesh;
  brq_fiber::material::FireMaterial material;
  std::vector<double> temps_c;
  std::vector<PyRebarFiber> rebar;
};

// The outcome of a fire solve: the single case as a results value, the bar states, the count of
// static solves; and the positions of the bar states by bar id.
struct PyFireResult {
  brq_analysis::StaticResults results;
  std::vector<brq_fire::newton::FireBarState> bars;
  std::uint64_t iterations = 0;
  brq_analysis::IdPositions states;
};

ClassDef& fire_material_class();
PyMethodDef* fire_material_function();
PyMethodDef* fire_concrete_kc_function();
PyMethodDef* fire_concrete_ke_function();
PyMethodDef* fire_concrete_strains_function();
PyMethodDef* fire_concrete_thermal_strain_function();
PyMethodDef* fire_concrete_specific_heat_function();
PyMethodDef* fiber_stress_function();
PyMethodDef* fiber_secant_modulus_function();
PyMethodDef* fiber_tangent_modulus_function();

ClassDef& fiber_mesh_class();
PyMethodDef* grid_germs_function();
PyMethodDef* fiber_mesh_function();
PyMethodDef* fire_section_mesh_function();

ClassDef& fire_bar_class();
PyMethodDef* fire_bar_function();
ClassDef& fire_result_class();
ClassDef& fire_bar_state_class();
PyMethodDef* fire_solve_function();

ClassDef& steel_fire_material_class();
PyMethodDef* steel_fire_reinforcing_function();
PyMethodDef* steel_fire_prestressing_function();
PyMethodDef* steel_fire_structural_function();
PyMethodDef* fire_rebar_reduction_factors_function();
PyMethodDef* fire_carbon_reduction_factors_function();

ClassDef& composite_section_class();
PyMethodDef* composite_section_integrate_function();
PyMethodDef* composite_section_function();
PyMethodDef* principal_axis_angle_function();
PyMethodDef* composite_section_from_mesh_function();

ClassDef& rebar_fiber_class();
PyMethodDef* rebar_fiber_function();
ClassDef& newton_options_class();
PyMethodDef* newton_options_function();

ClassDef& exposure_curve_class();
PyMethodDef* exposure_curve_standard_function();
PyMethodDef* exposure_curve_external_function();
PyMethodDef* exposure_curve_hydrocarbon_function();
PyMethodDef* exposure_curve_modified_hydrocarbon_function();
PyMethodDef* exposure_curve_constant_function();
PyMethodDef* exposure_curve_table_function();
PyMethodDef* protection_layer_resistance_function();

ClassDef& edge_bc_class();
PyMethodDef* edge_bc_adiabatic_function();
PyMethodDef* edge_bc_wall_function();
PyMethodDef* edge_bc_gas_function();

ClassDef& thermal_history_class();
PyMethodDef* fire_thermal_step_function();
PyMethodDef* fire_thermal_history_function();

}  // namespace brasquel
