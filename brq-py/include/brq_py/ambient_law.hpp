// The `AmbientLaw` class: one uniaxial ambient material law, a plain value that the fibre
// promotions of a `Model` and the fibre-section functions copy; its factories; the section functions.
#pragma once

#include "brq_fiber/ambient/ambient_law.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

struct PyAmbientLaw {
  brq_fiber::ambient::AmbientLaw law;
};

ClassDef& ambient_law_class();
PyMethodDef* fiber_law_ec2_parabola_rectangle_function();
PyMethodDef* fiber_law_ec3_bilinear_function();
PyMethodDef* fiber_law_tension_softening_function();
PyMethodDef* fiber_law_ec2_strain_hardening_function();
PyMethodDef* fiber_law_ec2_sargin_function();

// The fibre-section functions over fibre lists and ambient law tables.
PyMethodDef* fiber_resultants_function();
PyMethodDef* fiber_tangent_resultants_function();
PyMethodDef* fiber_solve_axial_function();
PyMethodDef* fiber_solve_resultants_function();
PyMethodDef* fiber_m_kappa_function();
PyMethodDef* fiber_interaction_function();

}  // namespace brasquel
