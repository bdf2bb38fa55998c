// The steel fire material: its factories, its factors by kind, the law parameters at a temperature
// and the free thermal strain (EN 1992-1-2 3.4 for reinforcing and structural steel, the
// prestressing-steel law otherwise).
#include "brq_fiber/steel_fire/steel_fire_material.hpp"

#include <cmath>
#include <string>

#include "material/temperature_table.hpp"
#include "steel_fire/limit_strains.hpp"

namespace brq_fiber::steel_fire {

namespace {

// NaN and infinities are caught first as NotFinite. The negated comparison then rejects zero and
// negatives as NotPositive. The numeric field of the error is 0.0 in both cases.
void check_positive(double value, const char* name) {
  if (!std::isfinite(value)) throw SteelFireError{SteelFireError::Kind::NotFinite, name, 0.0};
  if (!(value > 0.0)) throw SteelFireError{SteelFireError::Kind::NotPositive, name, 0.0};
}

}  // namespace

SteelFireMaterial SteelFireMaterial::structural(double e_20, double f_y) {
  check_positive(e_20, "e_20");
  check_positive(f_y, "f_y");
  return {e_20, f_y, 0.15, 0.2, SteelKind::Structural, 0, false, false};
}

// The steel class is not checked here. A class above 2 is refused only later, by row_of, when
// reduction_factors is first called.
SteelFireMaterial SteelFireMaterial::reinforcing(double e_20, double f_yk, std::uint8_t steel_class) {
  check_positive(e_20, "e_20");
  check_positive(f_yk, "f_yk");
  return {e_20, f_yk, 0.15, 0.2, SteelKind::Reinforcing, steel_class, false, false};
}

// beta scales f_pk into the reference strength: beta = 0.9 with f_pk = 1860e6 gives 1674e6. NaN or
// infinity reports NotFinite. Zero, negatives or values above 1 report PrestressingBeta, which
// carries the offending beta.
SteelFireMaterial SteelFireMaterial::prestressing(double e_20, double f_pk, double beta, std::uint8_t steel_class) {
  check_positive(e_20, "e_20");
  check_positive(f_pk, "f_pk");
  if (!std::isfinite(beta)) throw SteelFireError{SteelFireError::Kind::NotFinite, "beta", 0.0};
  if (!(beta > 0.0 && beta <= 1.0)) throw SteelFireError{SteelFireError::Kind::PrestressingBeta, "", beta};
  return {e_20, beta * f_pk, 0.05, 0.1, SteelKind::Prestressing, steel_class, true, true};
}

ReductionFactors SteelFireMaterial::reduction_factors(double theta) const {
  switch (kind) {
    case SteelKind::Reinforcing:
      return rebar_reduction_factors(steel_class, theta);
    case SteelKind::Prestressing:
      return prestress_reduction_factors(steel_class, theta);
    case SteelKind::Structural:
      break;
  }
  // Structural breaks out of the switch to reach here, and so does any kind value outside the
  // three cases.
  return carbon_reduction_factors(theta);
}

// With E_θ > 0, eps_p = f_p/E_θ and e = 0.02 − eps_p; c, a and b are the ellipse constants that
// steel_law uses between eps_p and eps_y. For example, carbon steel at 400 °C with e_20 = 210e9
// and f_y = 355e6 gives E_θ = 147e9, f_p = 149.1e6, eps_p ≈ 1.014e-3, e ≈ 0.01899 and c ≈ 17.8e6.
HotSteelParams SteelFireMaterial::hot_params(double theta) const {
  const ReductionFactors k = reduction_factors(theta);
  HotSteelParams p;
  p.e_theta = k.k_e * e_20;
  p.f_y = k.k_strength * f_ref;
  p.f_p = k.k_proportional * f_ref;
  if (tabulated_limits) {
    const LimitStrains limits = tabulated_limit_strains(theta);
    p.eps_t = limits.eps_t;
    p.eps_u = limits.eps_u;
  } else {
    p.eps_t = eps_t;
    p.eps_u = eps_u;
  }
  p.eps_y = 0.02;
  double e = 0.0;
  // At 1200 °C every modulus factor is 0. eps_p is then set to 0.02, so the linear branch (stress
  // 0) reaches eps_y, e stays 0, and c, a and b all come out 0.
  if (p.e_theta > 0.0) {
    p.eps_p = p.f_p / p.e_theta;
    e = p.eps_y - p.eps_p;
  } else {
    p.eps_p = 0.02;
  }
  const double d = p.f_y - p.f_p;
  const double denominator = p.e_theta * e - 2.0 * d;
  // c falls back to 0 when f_y does not exceed f_p or the denominator is not positive. The fmax
  // calls keep sqrt away from negative arguments caused by rounding.
  p.c = d > 0.0 && denominator > 0.0 ? d * d / denominator : 0.0;
  p.a = p.e_theta > 0.0 ? std::sqrt(std::fmax(e * (e + p.c / p.e_theta), 0.0)) : 0.0;
  p.b = std::sqrt(std::fmax(p.c * p.c + p.e_theta * p.c * e, 0.0));
  return p;
}

// Both polynomials give 0 at 20 °C (−2.416e-4 + 2.4e-4 + 1.6e-6). The second curve reaches about
// 0.0110 at 750 °C and holds 0.011 up to 860 °C, where the linear branch 2e-5·860 − 6.2e-3 also
// gives 0.011, so the pieces join.
double SteelFireMaterial::thermal_strain(double theta) const {
  const double t = material::clamp_theta(theta);
  if (prestressing_expansion) return -2.016e-4 + 1e-5 * t + 0.4e-8 * t * t;
  if (t <= 750.0) return -2.416e-4 + 1.2e-5 * t + 0.4e-8 * t * t;
  if (t <= 860.0) return 0.011;
  return 2e-5 * t - 6.2e-3;
}

}  // namespace brq_fiber::steel_fire
