// `WindProfile` and `Turbulence`: the mean-wind profile U(z) and the turbulence intensity I_v(z),
// made only by their module functions and validated there.
#include "brq_py/wind.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::wind::Turbulence;
using brq_analysis::wind::WindProfile;

Ref make_profile(WindProfile profile) {
  wind_call<wind_err>([&] { WindProfile::validate(profile); });
  return make_instance(wind_profile_class(), std::move(profile));
}

Ref make_turbulence(Turbulence law) {
  wind_call<wind_err>([&] { Turbulence::validate(law); });
  return make_instance(turbulence_class(), std::move(law));
}

Ref profile_log(double u_star, double z0, double kappa) {
  return make_profile({WindProfile::Log{u_star, z0, kappa}});
}
constexpr Method kProfileLog{Sig{"wind_profile_log", f64("u_star"), f64("z0"), f64("kappa", 0.40)}, &profile_log,
                             "Logarithmic profile U(z) = (u_star/kappa)·ln(z/z0), defined above z0."};

Ref profile_power(double u_ref, double z_ref, double alpha) {
  return make_profile({WindProfile::Power{u_ref, z_ref, alpha}});
}
constexpr Method kProfilePower{Sig{"wind_profile_power", f64("u_ref"), f64("z_ref"), f64("alpha")}, &profile_power,
                               "Power-law profile U(z) = u_ref·(z/z_ref)^alpha, defined above 0."};

Ref profile_en1991(double v_b, double z0, double z_min, double c_o, double z0_ii) {
  return make_profile({WindProfile::En1991{v_b, z0, z0_ii, c_o, z_min}});
}
constexpr Method kProfileEn1991{
    Sig{"wind_profile_en1991", f64("v_b"), f64("z0"), f64("z_min"), f64("c_o", 1.0), f64("z0_ii", 0.05)},
    &profile_en1991,
    "EN 1991-1-4 profile U(z) = v_b·c_o·k_r·ln(max(z, z_min)/z0), k_r = 0.19·(z0/z0_ii)^0.07."};

Ref turbulence_constant(double iv) { return make_turbulence({Turbulence::Constant{iv}}); }
constexpr Method kTurbulenceConstant{Sig{"turbulence_constant", f64("iv")}, &turbulence_constant,
                                     "Turbulence intensity `iv` at every height."};

Ref turbulence_en1991(double k_i, double c_o, double z0, double z_min) {
  return make_turbulence({Turbulence::En1991{k_i, c_o, z0, z_min}});
}
constexpr Method kTurbulenceEn1991{
    Sig{"turbulence_en1991", f64("k_i"), f64("c_o"), f64("z0"), f64("z_min")}, &turbulence_en1991,
    "EN 1991-1-4 intensity I_v(z) = k_i/(c_o·ln(max(z, z_min)/z0))."};

Ref mean_velocity(const WindProfile& self, double z) { return values::opt_f64(WindProfile::mean_velocity(self, z)); }
constexpr Method kMeanVelocity{Sig{"mean_velocity", f64("z")}, &mean_velocity,
                               "U(z), or None where the law cannot be evaluated."};

Ref min_height(const WindProfile& self) { return values::f64(WindProfile::lowest_height(self)); }
constexpr Method kMinHeight{Sig{"min_height"}, &min_height,
                            "The lowest height, exclusive, at which the law can be evaluated."};

Ref intensity(const Turbulence& self, double z) { return values::opt_f64(Turbulence::intensity(self, z)); }
constexpr Method kIntensity{Sig{"intensity", f64("z")}, &intensity, "I_v(z), or None where it cannot be evaluated."};

ClassSpec wind_profile_spec() {
  return {.name = "WindProfile",
          .doc = "A mean-wind vertical profile U(z) (`brasquel.WindProfile`).",
          .methods = {reader<WindProfile, kMeanVelocity>(), reader<WindProfile, kMinHeight>()}};
}

ClassSpec turbulence_spec() {
  return {.name = "Turbulence",
          .doc = "A turbulence-intensity law I_v(z) (`brasquel.Turbulence`).",
          .methods = {reader<Turbulence, kIntensity>()}};
}

}  // namespace

ClassDef& wind_profile_class() { return class_def<WindProfile, wind_profile_spec>(); }
ClassDef& turbulence_class() { return class_def<Turbulence, turbulence_spec>(); }

PyMethodDef* wind_profile_log_function() { return function_def<kProfileLog>(); }
PyMethodDef* wind_profile_power_function() { return function_def<kProfilePower>(); }
PyMethodDef* wind_profile_en1991_function() { return function_def<kProfileEn1991>(); }
PyMethodDef* turbulence_constant_function() { return function_def<kTurbulenceConstant>(); }
PyMethodDef* turbulence_en1991_function() { return function_def<kTurbulenceEn1991>(); }

}  // namespace brasquel
