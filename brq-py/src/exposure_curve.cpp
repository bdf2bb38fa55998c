// `ExposureCurve`: the gas temperature-time curves of an exposed face with their convection
// coefficients, and the surface resistance of a protection layer.
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "brq_fire/curves/curve_error.hpp"
#include "brq_py/fire.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_fire::curves::CurveError;
using brq_fire::curves::ExposureCurve;

template <ExposureCurve (*Make)()>
Ref fixed_curve() {
  return make_instance(exposure_curve_class(), Make());
}
constexpr Method kStandard{Sig{"exposure_curve_standard"}, &fixed_curve<&ExposureCurve::standard>,
                           "The ISO 834 standard fire, 20 + 345 log10(8t + 1); α_c 25."};
constexpr Method kExternal{Sig{"exposure_curve_external"}, &fixed_curve<&ExposureCurve::external>,
                           "The external fire curve; α_c 25."};
constexpr Method kHydrocarbon{Sig{"exposure_curve_hydrocarbon"}, &fixed_curve<&ExposureCurve::hydrocarbon>,
                              "The hydrocarbon curve, rising to 1100 °C; α_c 50."};
constexpr Method kModifiedHydrocarbon{Sig{"exposure_curve_modified_hydrocarbon"},
                                      &fixed_curve<&ExposureCurve::modified_hydrocarbon>,
                                      "The modified hydrocarbon curve, rising to 1300 °C; α_c 50."};

Ref constant(double t_const_c) { return make_instance(exposure_curve_class(), ExposureCurve::constant(t_const_c)); }
constexpr Method kConstant{Sig{"exposure_curve_constant", f64("t_const_c")}, &constant,
                           "A constant gas temperature (°C, above -273); α_c 25."};

Ref table(std::vector<std::pair<double, double>> knots, double alpha_c) {
  return make_instance(exposure_curve_class(), ExposureCurve::table(std::move(knots), alpha_c));
}
constexpr Method kTable{Sig{"exposure_curve_table", arg("knots", convert::f64_pair_list), f64("alpha_c")},
                        &table,
                        "A user curve from (minutes, °C) knots strictly increasing in time, linear between\n"
                        "knots and held at the end values outside them, with its own α_c."};

Ref protection_resistance(double thickness, double conductivity) {
  if (!(std::isfinite(thickness) && thickness >= 0.0)) throw CurveError(CurveError::BadConvection{thickness});
  if (!(std::isfinite(conductivity) && conductivity > 0.0))
    throw CurveError(CurveError::BadConvection{conductivity});
  return values::f64(thickness / conductivity);
}
constexpr Method kProtection{Sig{"protection_layer_resistance", f64("thickness"), f64("conductivity")},
                             &protection_resistance,
                             "Surface resistance thickness / conductivity (m² K/W) of a protection layer."};

Ref gas_temperature(const ExposureCurve& c, double t_min) { return values::f64(c.gas_temperature_c(t_min)); }
constexpr Method kGasTemperature{Sig{"gas_temperature_c", f64("t_min")}, &gas_temperature,
                                 "Gas temperature (°C) at t_min minutes; a negative or NaN time counts as 0."};

Ref alpha_conv(const ExposureCurve& c) { return values::f64(c.alpha_c()); }
constexpr Method kAlphaConv{Sig{"alpha_conv"}, &alpha_conv, "Convection coefficient α_c, W/(m² K)."};

Ref edge_bc(const ExposureCurve& c, double t_min, double emissivity, double resistance) {
  return values::tuple(values::f64(c.gas_temperature_c(t_min)), values::f64(c.alpha_c()), values::f64(emissivity),
                       values::f64(resistance));
}
constexpr Method kEdgeBc{Sig{"edge_bc", f64("t_min"), f64("emissivity"), f64("resistance")}, &edge_bc,
                         "(t_gas_c, alpha_conv, emissivity, resistance) at t_min, in the order of edge_bc_gas;\n"
                         "emissivity and resistance are passed through unchecked."};

ClassSpec curve_spec() {
  using C = ExposureCurve;
  return {.name = "ExposureCurve",
          .doc = "A gas temperature-time curve of an exposed face (`brasquel.ExposureCurve`).",
          .methods = {reader<C, kGasTemperature>(), reader<C, kAlphaConv>(), reader<C, kEdgeBc>()}};
}

}  // namespace

ClassDef& exposure_curve_class() { return class_def<ExposureCurve, curve_spec>(); }
PyMethodDef* exposure_curve_standard_function() { return function_def<kStandard>(); }
PyMethodDef* exposure_curve_external_function() { return function_def<kExternal>(); }
PyMethodDef* exposure_curve_hydrocarbon_function() { return function_def<kHydrocarbon>(); }
PyMethodDef* exposure_curve_modified_hydrocarbon_function() { return function_def<kModifiedHydrocarbon>(); }
PyMethodDef* exposure_curve_constant_function() { return function_def<kConstant>(); }
PyMethodDef* exposure_curve_table_function() { return function_def<kTable>(); }
PyMethodDef* protection_layer_resistance_function() { return function_def<kProtection>(); }

}  // namespace brasquel
