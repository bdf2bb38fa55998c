// `SteelFireMaterial`: the hot steel laws of reinforcing, prestressing and structural steel, their
// factories and the reduction factors without a material.
#include <string>

#include "brq_model/number_text.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/fire.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace sf = brq_fiber::steel_fire;
using sf::SteelFireMaterial;

std::uint8_t rebar_class(const std::string& kind) {
  if (kind == "N_hot" || kind == "N_hot_rolled") return 0;
  if (kind == "N_cold" || kind == "N_cold_worked") return 1;
  if (kind == "X") return 2;
  throw TextError(brq_model::fmt("unknown rebar kind '{}' (use 'N_hot', 'N_cold', or 'X')", kind));
}

std::uint8_t prestress_class(const std::string& kind) {
  if (kind == "cw_A" || kind == "cold_worked_A") return 0;
  if (kind == "cw_B" || kind == "cold_worked_B") return 1;
  if (kind == "qt" || kind == "quenched_tempered") return 2;
  throw TextError(brq_model::fmt("unknown prestress kind '{}' (use 'cw_A', 'cw_B', or 'qt')", kind));
}

template <typename Make>
Ref made(Make make) {
  try {
    return make_instance(steel_fire_material_class(), make());
  } catch (const sf::SteelFireError& e) {
    throw fiber_err(e);
  }
}

Ref structural(double e_20, double f_y) {
  return made([&] { return SteelFireMaterial::structural(e_20, f_y); });
}
constexpr Method kStructural{Sig{"steel_fire_structural", f64("e_20"), f64("f_y")}, &structural,
                             "Structural carbon steel after EN 1993-1-2 (Pa)."};

Ref reinforcing(double e_20, double f_yk, const std::string& kind) {
  const std::uint8_t steel_class = rebar_class(kind);
  return made([&] { return SteelFireMaterial::reinforcing(e_20, f_yk, steel_class); });
}
constexpr Method kReinforcing{Sig{"steel_fire_reinforcing", f64("e_20"), f64("f_yk"), str("kind")}, &reinforcing,
                              "Reinforcing steel after EN 1992-1-2 (Pa); kind 'N_hot', 'N_cold' or 'X'."};

Ref prestressing(double e_20, double f_pk, double beta, const std::string& kind) {
  const std::uint8_t steel_class = prestress_class(kind);
  return made([&] { return SteelFireMaterial::prestressing(e_20, f_pk, beta, steel_class); });
}
constexpr Method kPrestressing{
    Sig{"steel_fire_prestressing", f64("e_20"), f64("f_pk"), f64("beta"), str("kind")}, &prestressing,
    "Prestressing steel after EN 1992-1-2 (Pa), reference strength beta f_pk; kind 'cw_A', 'cw_B' or 'qt'."};

Ref factors(const sf::ReductionFactors& k) {
  return values::tuple(values::f64(k.k_strength), values::f64(k.k_proportional), values::f64(k.k_e));
}

Ref rebar_factors(const std::string& kind, double theta_c) {
  return factors(sf::rebar_reduction_factors(rebar_class(kind), theta_c));
}
constexpr Method kRebarFactors{Sig{"fire_rebar_reduction_factors", str("kind"), f64("theta_c")}, &rebar_factors,
                               "(k_strength, k_proportional, k_E) of a reinforcing steel class."};

Ref carbon_factors(double theta_c) { return factors(sf::carbon_reduction_factors(theta_c)); }
constexpr Method kCarbonFactors{Sig{"fire_carbon_reduction_factors", f64("theta_c")}, &carbon_factors,
                                "(k_y, k_p, k_E) of structural carbon steel."};

Ref f_p(const SteelFireMaterial& m, double theta_c) {
  return values::f64(m.reduction_factors(theta_c).k_proportional * m.f_ref);
}
constexpr Method kFp{Sig{"f_p", f64("theta_c")}, &f_p, "Proportional limit f_p,θ."};

Ref f_y(const SteelFireMaterial& m, double theta_c) {
  return values::f64(m.reduction_factors(theta_c).k_strength * m.f_ref);
}
constexpr Method kFy{Sig{"f_y", f64("theta_c")}, &f_y, "Plateau stress f_y,θ."};

Ref e_modulus(const SteelFireMaterial& m, double theta_c) {
  return values::f64(m.reduction_factors(theta_c).k_e * m.e_20);
}
constexpr Method kEModulus{Sig{"e_modulus", f64("theta_c")}, &e_modulus, "Elastic modulus E_θ."};

Ref thermal_strain(const SteelFireMaterial& m, double theta_c) { return values::f64(m.thermal_strain(theta_c)); }
constexpr Method kThermalStrain{Sig{"thermal_strain", f64("theta_c")}, &thermal_strain, "Free thermal strain."};

Ref stress(const SteelFireMaterial& m, double theta_c, double eps) {
  return values::f64(sf::steel_stress_params(m.hot_params(theta_c), eps));
}
constexpr Method kStress{Sig{"stress", f64("theta_c"), f64("eps")}, &stress,
                         "Stress at strain eps, tension-positive, odd in eps."};

Ref tangent(const SteelFireMaterial& m, double theta_c, double eps) {
  return values::f64(sf::steel_tangent_params(m.hot_params(theta_c), eps));
}
constexpr Method kTangent{Sig{"tangent", f64("theta_c"), f64("eps")}, &tangent,
                          "dσ/dε at eps; negative on the descending branch."};

Ref secant(const SteelFireMaterial& m, double theta_c, double eps) {
  return values::f64(sf::steel_secant_params(m.hot_params(theta_c), eps));
}
constexpr Method kSecant{Sig{"secant", f64("theta_c"), f64("eps")}, &secant,
                         "σ/ε at eps, never negative; E_θ on the linear branch and at 0."};

Ref reduction_factors(const SteelFireMaterial& m, double theta_c) { return factors(m.reduction_factors(theta_c)); }
constexpr Method kReductionFactors{Sig{"reduction_factors", f64("theta_c")}, &reduction_factors,
                                   "(k_strength, k_proportional, k_E) at theta_c."};

ClassSpec steel_spec() {
  using M = SteelFireMaterial;
  return {.name = "SteelFireMaterial",
          .doc = "A steel law at elevated temperature (`brasquel.SteelFireMaterial`): reinforcing, prestressing\n"
                 "or structural carbon steel; stresses in Pa, temperatures in degC.",
          .methods = {reader<M, kFp>(), reader<M, kFy>(), reader<M, kEModulus>(), reader<M, kThermalStrain>(),
                      reader<M, kStress>(), reader<M, kTangent>(), reader<M, kSecant>(),
                      reader<M, kReductionFactors>()}};
}

}  // namespace

ClassDef& steel_fire_material_class() { return class_def<SteelFireMaterial, steel_spec>(); }
PyMethodDef* steel_fire_reinforcing_function() { return function_def<kReinforcing>(); }
PyMethodDef* steel_fire_prestressing_function() { return function_def<kPrestressing>(); }
PyMethodDef* steel_fire_structural_function() { return function_def<kStructural>(); }
PyMethodDef* fire_rebar_reduction_factors_function() { return function_def<kRebarFactors>(); }
PyMethodDef* fire_carbon_reduction_factors_function() { return function_def<kCarbonFactors>(); }

}  // namespace brasquel
