// The hot concrete fibre law of EN 1992-1-2 3.2.2.1 in compression, no tension: stress, secant and
// tangent of the mechanical strain ε (total minus thermal, compression negative) at θ °C.
#pragma once

#include "brq_fiber/material/fire_material.hpp"

namespace brq_fire::newton {

// The law's parameters at one temperature: f_c,θ, ε_c1,θ, ε_cu1,θ.
struct HotConcrete {
  double f = 0.0, eps_c1 = 0.0, eps_cu1 = 0.0;
  static HotConcrete at(const brq_fiber::material::FireMaterial& material, double theta);
};

double concrete_stress(const HotConcrete& p, double eps);
double concrete_secant(const HotConcrete& p, double eps);
double concrete_tangent(const HotConcrete& p, double eps);

// σ ≤ 0 in Pa: the ascending curve to -f at ε_c1, a straight descent to 0 at ε_cu1, 0 beyond.
double fiber_stress(const brq_fiber::material::FireMaterial& material, double theta, double eps);

// σ/ε ≥ 0; at ε = 0 the initial modulus 1.5 f/ε_c1.
double fiber_secant_modulus(const brq_fiber::material::FireMaterial& material, double theta, double eps);

// dσ/dε ≥ 0 on the ascending branch (1.5 f/ε_c1 at ε = 0, 0 at the peak); 0 on the descent.
double fiber_tangent_modulus(const brq_fiber::material::FireMaterial& material, double theta, double eps);

}  // namespace brq_fire::newton
