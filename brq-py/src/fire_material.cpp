// `FireMaterial`: the EN 1992-1-2 hot concrete record, its properties, the same properties without
// a material, and the hot concrete fibre law of one fibre.
#include <cmath>
#include <string>

#include "brq_fire/newton/concrete_fiber_law.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/fire.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_fiber::material::FireMaterial;

TextError unknown_aggregate(const std::string& lower) {
  return TextError(brq_model::fmt("unknown aggregate '{}' (use 'siliceous' or 'calcareous')", lower));
}

// true: calcareous. The factory also takes "sil" and "cal".
bool aggregate(const std::string& word, bool short_forms) {
  const std::string lower = brq_model::ascii_lower(word);
  if (lower == "siliceous" || (short_forms && lower == "sil")) return false;
  if (lower == "calcareous" || (short_forms && lower == "cal")) return true;
  throw unknown_aggregate(lower);
}

// Density, modulus and strength scale every property and stress: zero, negative or NaN values
// would give NaN fields or positive compressive stresses downstream.
void require_positive(const char* name, double value) {
  if (!(std::isfinite(value) && value > 0.0))
    throw TextError(brq_model::fmt("{} must be finite and > 0; got {}", name, value));
}

Ref make(const std::string& word, double moisture_pct, double rho_20, double e_20, double fck_20) {
  if (!(std::isfinite(moisture_pct) && moisture_pct >= 0.0 && moisture_pct <= 3.0))
    throw TextError(brq_model::fmt(
        "moisture_pct must be finite and in [0, 3] % (EN 1992-1-2 section 3.3.2(2)); got {}", moisture_pct));
  const bool calcareous = aggregate(word, true);
  require_positive("rho_20", rho_20);
  require_positive("e_20", e_20);
  require_positive("fck_20", fck_20);
  return make_instance(fire_material_class(), FireMaterial{calcareous, moisture_pct, rho_20, e_20, fck_20, false});
}
constexpr Method kMake{Sig{"fire_material", str("aggregate"), f64("moisture_pct"), f64("rho_20"), f64("e_20"),
                           f64("fck_20")},
                       &make,
                       "Normal-weight concrete at elevated temperature (EN 1992-1-2); rho_20, e_20 and fck_20\n"
                       "must be finite and > 0."};

template <double (FireMaterial::*Property)(double) const>
Ref property_at(const FireMaterial& m, double theta_c) {
  return values::f64((m.*Property)(theta_c));
}
constexpr Method kFck{Sig{"fck", f64("theta_c")}, &property_at<&FireMaterial::fc>, "f_c,θ."};
constexpr Method kEModulus{Sig{"e_modulus", f64("theta_c")}, &property_at<&FireMaterial::e_modulus>, "E_θ."};
constexpr Method kEpsC1{Sig{"eps_c1", f64("theta_c")}, &property_at<&FireMaterial::eps_c1>, "ε_c1,θ."};
constexpr Method kEpsCu1{Sig{"eps_cu1", f64("theta_c")}, &property_at<&FireMaterial::eps_cu1>, "ε_cu1,θ."};
constexpr Method kThermalStrain{Sig{"thermal_strain", f64("theta_c")}, &property_at<&FireMaterial::thermal_strain>,
                                "Free thermal strain."};
constexpr Method kConductivity{Sig{"conductivity", f64("theta_c")}, &property_at<&FireMaterial::conductivity>,
                               "λ(θ), W/(m K)."};
constexpr Method kSpecificHeat{Sig{"specific_heat", f64("theta_c")}, &property_at<&FireMaterial::specific_heat>,
                               "c_p(θ), J/(kg K)."};
constexpr Method kDensity{Sig{"density", f64("theta_c")}, &property_at<&FireMaterial::density>, "ρ(θ), kg/m³."};

FireMaterial of(const std::string& word) { return FireMaterial{aggregate(word, false), 0.0, 0.0, 1.0, 1.0, false}; }

Ref kc(const std::string& word, double theta_c) {
  return values::f64(brq_fiber::material::kc(aggregate(word, false), theta_c));
}
constexpr Method kKc{Sig{"fire_concrete_kc", str("aggregate"), f64("theta_c")}, &kc, "k_c(θ)."};

Ref ke(const std::string& word, double theta_c) { return values::f64(of(word).e_modulus(theta_c)); }
constexpr Method kKe{Sig{"fire_concrete_ke", str("aggregate"), f64("theta_c")}, &ke, "k_E(θ) = k_c(θ) 0.0025/ε_c1,θ."};

Ref strains(double theta_c) {
  const FireMaterial m;
  return values::tuple(values::f64(m.eps_c1(theta_c)), values::f64(m.eps_cu1(theta_c)));
}
constexpr Method kStrains{Sig{"fire_concrete_strains", f64("theta_c")}, &strains, "(ε_c1,θ, ε_cu1,θ)."};

Ref specific_heat(double moisture_pct, double theta_c) {
  if (!(moisture_pct >= 0.0 && moisture_pct <= 3.0)) throw TextError("moisture_pct must be in 0..=3");
  FireMaterial m;
  m.moisture_pct = moisture_pct;
  return values::f64(m.specific_heat(theta_c));
}
constexpr Method kSpecificHeatFn{Sig{"fire_concrete_specific_heat", f64("moisture_pct"), f64("theta_c")},
                                 &specific_heat, "c_p(θ) at the given moisture, J/(kg K)."};

Ref thermal_strain(const std::string& word, double theta_c) { return values::f64(of(word).thermal_strain(theta_c)); }
constexpr Method kThermalStrainFn{Sig{"fire_concrete_thermal_strain", str("aggregate"), f64("theta_c")},
                                  &thermal_strain, "Free thermal strain."};

template <double (*Law)(const FireMaterial&, double, double)>
Ref fiber_law(const Borrowed<FireMaterial>& material, double theta_c, double eps_e) {
  return values::f64(Law(*material, theta_c, eps_e));
}
constexpr auto kMaterial = instance<FireMaterial, fire_material_class>("material");
constexpr Method kFiberStress{Sig{"fiber_stress", kMaterial, f64("theta_c"), f64("eps_e")},
                              &fiber_law<brq_fire::newton::fiber_stress>,
                              "Hot concrete stress at the mechanical strain eps_e, never positive."};
constexpr Method kFiberSecant{Sig{"fiber_secant_modulus", kMaterial, f64("theta_c"), f64("eps_e")},
                              &fiber_law<brq_fire::newton::fiber_secant_modulus>, "σ/ε_e, never negative."};
constexpr Method kFiberTangent{Sig{"fiber_tangent_modulus", kMaterial, f64("theta_c"), f64("eps_e")},
                               &fiber_law<brq_fire::newton::fiber_tangent_modulus>, "dσ/dε, never negative."};

ClassSpec material_spec() {
  using M = FireMaterial;
  return {.name = "FireMaterial",
          .doc = "Normal-weight concrete at elevated temperature (`brasquel.FireMaterial`), EN 1992-1-2.",
          .methods = {reader<M, kFck>(), reader<M, kEModulus>(), reader<M, kEpsC1>(), reader<M, kEpsCu1>(),
                      reader<M, kThermalStrain>(), reader<M, kConductivity>(), reader<M, kSpecificHeat>(),
                      reader<M, kDensity>()}};
}

}  // namespace

ClassDef& fire_material_class() { return class_def<FireMaterial, material_spec>(); }
PyMethodDef* fire_material_function() { return function_def<kMake>(); }
PyMethodDef* fire_concrete_kc_function() { return function_def<kKc>(); }
PyMethodDef* fire_concrete_ke_function() { return function_def<kKe>(); }
PyMethodDef* fire_concrete_strains_function() { return function_def<kStrains>(); }
PyMethodDef* fire_concrete_thermal_strain_function() { return function_def<kThermalStrainFn>(); }
PyMethodDef* fire_concrete_specific_heat_function() { return function_def<kSpecificHeatFn>(); }
PyMethodDef* fiber_stress_function() { return function_def<kFiberStress>(); }
PyMethodDef* fiber_secant_modulus_function() { return function_def<kFiberSecant>(); }
PyMethodDef* fiber_tangent_modulus_function() { return function_def<kFiberTangent>(); }

}  // namespace brasquel
