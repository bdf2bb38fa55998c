// Free shrinkage strain of each code law, shortening positive.
#include "concrete_terms.hpp"

#include <algorithm>
#include <cmath>

namespace brq_model::creep {
namespace detail {
namespace {

double cube(double x) { return x * x * x; }

// EC2 size factor kh, linear between the tabulated notional sizes.
double ec2_kh(double h0) {
  static constexpr double h[] = {100.0, 200.0, 300.0, 500.0};
  static constexpr double k[] = {1.0, 0.85, 0.75, 0.70};
  // At or below 100, or for NaN, the factor is 1.0, and above 500 it is 0.70; for h0 = 250, 0.85 -
  // 0.10 * 50 / 100 = 0.80.
  if (!(h0 > h[0])) return k[0];
  for (int i = 1; i < 4; ++i) {
    if (h0 <= h[i]) return k[i - 1] + (k[i] - k[i - 1]) * (h0 - h[i - 1]) / (h[i] - h[i - 1]);
  }
  return k[3];
}

// Autogenous shrinkage runs from casting (sqrt(t)) and is zero for fck <= 10. Drying starts at ts,
// and d == 0 skips saturation altogether.
double ec2_shrinkage(const TimeDependentConcrete& law, double t) {
  const CementTable& tab = cement_table(law.cement);
  const double d = std::max(t - law.ts, 0.0);
  const double beta_ds = d == 0.0 ? 0.0 : saturation(d, 0.04 * std::pow(law.h0, 1.5));
  const double eps_cd0 = tab.ec2_eps_cd0 * std::exp(-tab.ec2_alpha_ds2 * fcm(law) / 10.0) * 1e-6 *
                         1.55 * (1.0 - cube(law.rh / 100.0));
  const double eps_ca =
      2.5 * std::max(law.fck - 10.0, 0.0) * 1e-6 * (1.0 - std::exp(-0.2 * std::sqrt(t)));
  return eps_ca + eps_cd0 * ec2_kh(law.h0) * beta_ds;
}

double bpel_shrinkage(const TimeDependentConcrete& law, double t) {
  const double rm = mean_radius(law);
  const double ts = std::max(law.ts, 0.0);
  // Subtracts the term ts / (9 rm + ts) and floors at 0, so a drying start ts holds the strain at
  // zero until saturation(t, 9 rm) passes that term.
  const double r = std::max(saturation(t, 9.0 * rm) - ts / (9.0 * rm + ts), 0.0);
  // For rm = 10 and rh = 70 the amplitude is 30 * (80 / 40 + 6) * 1e-6 = 2.4e-4.
  return (100.0 - law.rh) * (80.0 / (10.0 + 3.0 * rm) + 6.0) * 1e-6 * r;
}

// sqrt(d / (d + 0.035 h0^2)), the CEB 90 and fib 2010 time development of drying.
double ceb_beta_s(const TimeDependentConcrete& law, double t) {
  const double d = std::max(t - law.ts, 0.0);
  // The d == 0 case skips saturation.
  return d == 0.0 ? 0.0 : std::sqrt(saturation(d, 0.035 * law.h0 * law.h0));
}

double ceb_shrinkage(const TimeDependentConcrete& law, double t) {
  // Above 99 % humidity the member swells.
  const double beta_rh = law.rh < 99.0 ? 1.55 * (1.0 - cube(law.rh / 100.0)) : -0.25;
  return (160.0 + cement_table(law.cement).ceb_beta_sc10 * (9.0 - fcm(law) / 10.0)) * 1e-6 * beta_rh *
         ceb_beta_s(law, t);
}

// The autogenous part runs from casting, the drying part through ceb_beta_s from ts, both scaled
// by kr.
double fib_shrinkage(const TimeDependentConcrete& law, double t) {
  const CementTable& tab = cement_table(law.cement);
  const double f = fcm(law) / 10.0;
  const double autogenous =
      tab.fib_alpha_as * std::pow(f / (f + 6.0), 2.5) * 1e-6 * (1.0 - std::exp(-0.2 * std::sqrt(t)));
  const double drying = tab.fib_eps_cd0 * std::exp(-tab.fib_alpha_ds2_10 * fcm(law) / 10.0) * 1e-6 *
                        ceb_beta_s(law, t) * 1.55 * (1.0 - cube(law.rh / 100.0));
  return (autogenous + drying) * kr(law);
}

double b3_shrinkage(const TimeDependentConcrete& law, double t) {
  const B3Drying dry = b3_drying(law);
  const double h = law.rh / 100.0;
  // At h = 0.98 both branches give about 0.0588; at h = 1 the linear branch gives -0.2, a
  // swelling.
  const double kh = h <= 0.98 ? 1.0 - cube(h) : 12.7404 - 12.9404 * h;
  return dry.eps_inf * kh * dry.s_at(t) * kr(law);
}

// Autogenous shrinkage counts from jb. From 28 days on it follows the exponential form; before, it
// comes from the strength ratio rho and stays 0 below 0.1. For rho = 0.5 it is 0.9e-6 (fck - 20).
double high_performance_shrinkage(const TimeDependentConcrete& law, double t) {
  const double da = std::max(t - law.jb, 0.0);
  double autogenous = 0.0;
  if (da >= 28.0) {
    autogenous = (law.fck - 20.0) * (2.8 - 1.1 * std::exp(-da / 96.0)) * 1e-6;
  } else {
    const double f = is_bhp(law.code) ? std::min(law.fck * da / (1.4 + 0.95 * da), law.fck)
                                      : raw_strength(law, da);
    const double rho = f / law.fck;
    if (rho >= 0.1) autogenous = (law.fck - 20.0) * (2.2 * rho - 0.2) * 1e-6;
  }
  return (autogenous + bhp_drying(law, t)) * kr(law);
}

}  // namespace

// Also read by high_performance_creep at t and at loading. The time constant k uses rm for the
// BPEL form and h0 for the EC2 form. For fck = 80 above the threshold, x = 30 - 16.8 = 13.2.
double bhp_drying(const TimeDependentConcrete& law, double t) {
  const bool bpel_form = is_bhp(law.code);
  const double threshold = bpel_form ? 57.0 : 55.0;
  const bool silica = law.code == ConcreteCode::Bhp2 || law.code == ConcreteCode::Ec2Bhp2;
  double k;
  if (bpel_form) {
    const double rm = mean_radius(law);
    k = (silica ? 2.8 : 8.4) * rm * rm;
  } else {
    k = (silica ? 0.007 : 0.021) * law.h0 * law.h0;
  }
  const double d = std::max(t - law.ts, 0.0);
  // A non-positive d + k returns 0 before the division.
  if (d + k <= 0.0) return 0.0;
  const double x = law.fck < threshold ? 18.0 : 30.0 - 0.21 * law.fck;
  const double amplitude = x * (72.0 * std::exp(-0.046 * law.fck) + 75.0 - law.rh);
  // Infinite d returns the limit amplitude * 1e-6 rather than inf / inf.
  if (std::isinf(d)) return amplitude * 1e-6;
  return amplitude * d * 1e-6 / (d + k);
}

B3Drying b3_drying(const TimeDependentConcrete& law) {
  const double fc = fc_b3(law);
  // The reference age is jp when positive, else ts with a floor of 1 day, so the negative powers
  // of t0 stay finite.
  const double t0 = law.jp > 0.0 ? law.jp : std::max(law.ts, 1.0);
  const double tau_sh = 0.085 * std::pow(t0, -0.08) * std::pow(fc, -0.25) * law.h0 * law.h0;
  const double big_t = t0 + tau_sh;
  // 1.0804720932191663 = sqrt(607 / (0.85 * 607 + 4)): the modulus growth at the reference age.
  const double eps_inf = cement_table(law.cement).b3_alpha1 *
                         (0.019 * std::pow(law.w, 2.1) * std::pow(fc, -0.28) + 270.0) * 1e-6 *
                         1.0804720932191663 / std::sqrt(big_t / (0.85 * big_t + 4.0));
  return {t0, tau_sh, eps_inf};
}

// Negative ages become 0 here; strength and modulus use clamp_age instead.
double raw_shrinkage(const TimeDependentConcrete& law, double t) {
  if (t < 0.0) t = 0.0;
  switch (law.code) {
    case ConcreteCode::Ec2: return ec2_shrinkage(law, t);
    case ConcreteCode::Bpel91:
    case ConcreteCode::BpelBl: return bpel_shrinkage(law, t);
    case ConcreteCode::Ceb90: return ceb_shrinkage(law, t);
    case ConcreteCode::Fib2010: return fib_shrinkage(law, t);
    case ConcreteCode::AciB3: return b3_shrinkage(law, t);
    case ConcreteCode::Bhp1:
    case ConcreteCode::Bhp2:
    case ConcreteCode::Ec2Bhp1:
    case ConcreteCode::Ec2Bhp2: return high_performance_shrinkage(law, t);
  }
  return 0.0;
}

}  // namespace detail

double TimeDependentConcrete::shrinkage(double t) const {
  return detail::refuse_degenerate(*this, detail::raw_shrinkage(*this, t));
}

}  // namespace brq_model::creep
