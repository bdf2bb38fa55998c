// The single-cable classes and functions: the elastic catenary kernel without a model.
#pragma once

#include "brq_cable/kernel.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

// The catenary options of every Python entry that solves cables: Newton cap and tolerance,
// tension-control cap and tolerance.
inline constexpr brq_cable::CatenaryOptions kPythonCatenaryOptions{100, 1e-12, 200, 1e-13};

ClassDef& cable_end_forces_class();
ClassDef& cable_element_forces_class();

PyMethodDef* cable_catenary_function();
PyMethodDef* cable_tension_control_function();
PyMethodDef* solve_cable_element_function();
PyMethodDef* cable_k_comb_function();

}  // namespace brasquel
