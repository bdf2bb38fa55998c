// The classes and functions of the hot steel laws, the composite hot section and the fire-solve
// inputs.
#pragma once

#include "brq_fiber/section/composite_section.hpp"
#include "brq_fiber/steel_fire/steel_fire_material.hpp"
#include "brq_fire/newton/fire_solve.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

// One steel fibre of a heated section with its own copy of the steel law.
struct PyRebarFiber {
  double y = 0.0, z = 0.0, area = 0.0;
  brq_fiber::steel_fire::SteelFireMaterial material;
  double temp_c = 0.0;
};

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

ClassDef& rebar_fiber_class();
PyMethodDef* rebar_fiber_function();
ClassDef& newton_options_class();
PyMethodDef* newton_options_function();

}  // namespace brasquel
