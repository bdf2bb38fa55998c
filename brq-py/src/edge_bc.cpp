// `EdgeBc`: the thermal condition of one section-polygon edge (adiabatic, wall or gas), stored as
// given and checked when a solver takes it.
#include "brq_py/fire.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace thermal = brq_fire::thermal;

Ref adiabatic() { return make_instance(edge_bc_class(), thermal::EdgeBc{thermal::Adiabatic{}}); }
constexpr Method kAdiabatic{Sig{"edge_bc_adiabatic"}, &adiabatic, "An edge through which no heat passes."};

Ref wall(double t_surface_c, double resistance) {
  return make_instance(edge_bc_class(), thermal::EdgeBc{thermal::Wall{t_surface_c, resistance}});
}
constexpr Method kWall{Sig{"edge_bc_wall", f64("t_surface_c"), f64("resistance", 0.0)}, &wall,
                       "An edge whose surface is held at t_surface_c (°C) behind a protection resistance\n"
                       "(m² K/W); checked by the thermal solver."};

Ref gas(double t_gas_c, double alpha_conv, double emissivity, double resistance) {
  return make_instance(edge_bc_class(), thermal::EdgeBc{thermal::Gas{t_gas_c, alpha_conv, emissivity, resistance}});
}
constexpr Method kGas{Sig{"edge_bc_gas", f64("t_gas_c"), f64("alpha_conv"), f64("emissivity"), f64("resistance", 0.0)},
                      &gas,
                      "An edge exposed to gas at t_gas_c (°C) by convection α_c (W/(m² K)) and radiation of\n"
                      "the resultant emissivity, behind a protection resistance (m² K/W); checked by the\n"
                      "thermal solver."};

ClassSpec edge_bc_spec() {
  return {.name = "EdgeBc",
          .doc = "The thermal condition of one section-polygon edge (`brasquel.EdgeBc`): adiabatic, wall or gas."};
}

}  // namespace

ClassDef& edge_bc_class() { return class_def<thermal::EdgeBc, edge_bc_spec>(); }
PyMethodDef* edge_bc_adiabatic_function() { return function_def<kAdiabatic>(); }
PyMethodDef* edge_bc_wall_function() { return function_def<kWall>(); }
PyMethodDef* edge_bc_gas_function() { return function_def<kGas>(); }

}  // namespace brasquel
