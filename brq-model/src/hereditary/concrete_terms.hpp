// Shared terms of the concrete laws: cement-class tables and derived quantities.
#pragma once

#include "brq_model/concrete.hpp"

#include <algorithm>
#include <cmath>

namespace brq_model::creep::detail {

struct CementTable {
  double s;              // strength growth
  double alpha;          // loading-age correction exponent
  double ec2_alpha_ds2;
  double ec2_eps_cd0;    // 0.85 (220 + 110 alpha_ds1)
  double ceb_beta_sc10;  // 10 beta_sc
  double fib_alpha_as;
  double fib_alpha_ds2_10;  // 10 alpha_ds2
  double fib_eps_cd0;       // 220 + 110 alpha_ds1
  double b3_alpha1;
};

inline const CementTable& cement_table(CementClass cement) {
  static constexpr CementTable slow{0.38, -1.0, 0.13, 467.5, 40.0, 800.0, 0.13, 550.0, 0.85};
  static constexpr CementTable normal{0.25, 0.0, 0.12, 561.0, 50.0, 700.0, 0.12, 660.0, 1.0};
  static constexpr CementTable rapid{0.20, 1.0, 0.11, 748.0, 80.0, 600.0, 0.12, 880.0, 1.1};
  switch (cement) {
    case CementClass::Slow: return slow;
    case CementClass::Rapid: return rapid;
    case CementClass::Normal: break;
  }
  return normal;
}

inline double fcm(const TimeDependentConcrete& law) { return law.fck + 8.0; }
inline double fc_b3(const TimeDependentConcrete& law) { return law.fck + 8.3; }

inline bool is_ec2_family(ConcreteCode code) {
  return code == ConcreteCode::Ec2 || code == ConcreteCode::Ec2Bhp1 || code == ConcreteCode::Ec2Bhp2;
}
inline bool is_bpel(ConcreteCode code) {
  return code == ConcreteCode::Bpel91 || code == ConcreteCode::BpelBl;
}
inline bool is_bhp(ConcreteCode code) {
  return code == ConcreteCode::Bhp1 || code == ConcreteCode::Bhp2;
}
inline bool is_ec2_bhp(ConcreteCode code) {
  return code == ConcreteCode::Ec2Bhp1 || code == ConcreteCode::Ec2Bhp2;
}

// Ages below 1e-6 days (and NaN) are read as 1e-6.
inline double clamp_age(double t) { return t >= 1e-6 ? t : 1e-6; }

// Strength growth exponent; fib 2010 takes 0.2 for fcm > 60 whatever the cement.
inline double growth_s(const TimeDependentConcrete& law) {
  if (law.code == ConcreteCode::Fib2010 && fcm(law) > 60.0) return 0.2;
  return cement_table(law.cement).s;
}

inline double beta_cc(double s, double t) { return std::exp(s * (1.0 - std::sqrt(28.0 / t))); }

inline double mean_radius(const TimeDependentConcrete& law) {
  return law.rm > 0.0 ? law.rm : law.h0 / 20.0;
}

// Reinforcement factor 1 / (1 + rho_s n').
inline double kr(const TimeDependentConcrete& law) {
  double n = law.n;
  if (!(n > 0.0)) n = (law.fck >= 60.0 && law.fck < 80.0) ? 9.0 : 15.0;
  return 1.0 / (1.0 + law.rho_s * n);
}

// Loading age corrected for the cement class (EC2 and fib 2010).
inline double corrected_t0(const TimeDependentConcrete& law, double t0) {
  const double alpha = cement_table(law.cement).alpha;
  return std::max(t0 * std::pow(9.0 / (2.0 + std::pow(t0, 1.2)) + 1.0, alpha), 0.5);
}

// d / (d + c) for a duration d, taking the limit 1 for an infinite d.
inline double saturation(double d, double c) { return std::isinf(d) && d > 0 ? 1.0 : d / (d + c); }

// Unguarded laws shared between the public operations.
double raw_strength(const TimeDependentConcrete& law, double t);
double raw_shrinkage(const TimeDependentConcrete& law, double t);
double raw_creep(const TimeDependentConcrete& law, double t, double t0);

// High-performance drying shrinkage eps_d(t).
double bhp_drying(const TimeDependentConcrete& law, double t);

// B3 drying terms shared by the shrinkage and the drying creep.
struct B3Drying {
  double t0;        // start of drying t0''
  double tau_sh;
  double eps_inf;   // eps_sh_inf
  double s_at(double t) const { return std::tanh(std::sqrt(std::max(t - t0, 0.0) / tau_sh)); }
};
B3Drying b3_drying(const TimeDependentConcrete& law);

// Returns value, unless it is not finite and the parameters are to blame: then validate throws.
inline double refuse_degenerate(const TimeDependentConcrete& law, double value) {
  if (!std::isfinite(value)) law.validate();
  return value;
}

}  // namespace brq_model::creep::detail
