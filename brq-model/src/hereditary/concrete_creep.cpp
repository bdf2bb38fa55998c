// Creep coefficient of each code law and the creep strain of a stressed fibre.
#include "concrete_terms.hpp"

#include <algorithm>
#include <cmath>

namespace brq_model::creep {
namespace detail {
namespace {

// Multiplies a humidity factor phi_rh, the strength factor 16.8 / sqrt(f), an age-at-loading
// factor on the corrected age t0c, and saturation(delta, beta_h)^0.3 for the time development.
double ec2_creep(const TimeDependentConcrete& law, double t0, double delta) {
  const double f = fcm(law);
  const double humidity = (1.0 - law.rh / 100.0) / (0.1 * std::cbrt(law.h0));
  double phi_rh;
  double a = 1.0;
  // At f <= 35 the alpha factors are 1 and a stays 1; for f = 70, a = sqrt(0.5) ≈ 0.707, so beta_h
  // is capped at about 1061 instead of 1500.
  if (f <= 35.0) {
    phi_rh = 1.0 + humidity;
  } else {
    const double alpha1 = std::pow(35.0 / f, 0.7);
    const double alpha2 = std::pow(35.0 / f, 0.2);
    phi_rh = (1.0 + humidity * alpha1) * alpha2;
    a = std::sqrt(35.0 / f);
  }
  const double beta_h =
      std::min(1.5 * (1.0 + std::pow(0.012 * law.rh, 18.0)) * law.h0 + 250.0 * a, 1500.0 * a);
  const double t0c = corrected_t0(law, t0);
  return phi_rh * (16.8 / std::sqrt(f)) * (1.0 / (0.1 + std::pow(t0c, 0.2))) *
         std::pow(saturation(delta, beta_h), 0.3);
}

// Unlike the EC2 and fib laws it takes t0 as given, not corrected_t0, works with h0 / 100, and
// caps beta_h at a flat 1500.
double ceb_creep(const TimeDependentConcrete& law, double t0, double delta) {
  const double f = fcm(law);
  const double beta_h = std::min(
      150.0 * (1.0 + std::pow(1.2 * law.rh / 100.0, 18.0)) * law.h0 / 100.0 + 250.0, 1500.0);
  return (1.0 + (1.0 - law.rh / 100.0) / (0.46 * std::pow(law.h0 / 100.0, 1.0 / 3.0))) *
         (5.3 / std::sqrt(f / 10.0)) * (1.0 / (0.1 + std::pow(t0, 0.2))) *
         std::pow(saturation(delta, beta_h), 0.3);
}

// Basic creep (a log of k^2 delta + 1) plus drying creep, scaled by kr; for t0c = 30, k = 1.035.
double fib_creep(const TimeDependentConcrete& law, double t0, double delta) {
  const double f = fcm(law);
  const double t0c = corrected_t0(law, t0);
  const double k = 30.0 / t0c + 0.035;
  const double basic = (1.8 / std::pow(f, 0.7)) * std::log(k * k * delta + 1.0);
  const double a = std::sqrt(35.0 / f);
  const double beta_h = std::min(1.5 * law.h0 + 250.0 * a, 1500.0 * a);
  const double gamma = 1.0 / (2.3 + 3.5 / std::sqrt(t0c));
  const double drying = (412.0 / std::pow(f, 1.4)) *
                        ((1.0 - law.rh / 100.0) / std::pow(0.1 * law.h0 / 100.0, 1.0 / 3.0)) *
                        (1.0 / (0.1 + std::pow(t0c, 0.2))) * std::pow(saturation(delta, beta_h), gamma);
  return (basic + drying) * kr(law);
}

// Only Bpel91 and BpelBl reach here, so k is 0.4 or 0.2. With rm = 100 the development is root /
// (root + 50): delta = 2500 gives 0.5.
double bpel_creep(const TimeDependentConcrete& law, double t0, double delta) {
  const double k = law.code == ConcreteCode::Bpel91 ? 0.4 : 0.2;
  const double rm = mean_radius(law);
  const double amplitude =
      k + 100.0 * ((120.0 - law.rh) / 30.0 + (2.0 / 3.0) * (100.0 - law.rh) / (rm + 20.0)) / (t0 + 100.0);
  const double root = std::sqrt(delta);
  // An infinite delta gives development 1 rather than inf / inf.
  const double development = std::isinf(root) ? 1.0 : root / (root + 5.0 * std::sqrt(rm));
  return amplitude * development;
}

// The BPEL form (is_bhp) takes the strength at loading from the fast-growth formula, the EC2 form
// from raw_strength. The silica-fume codes Bhp2 and Ec2Bhp2 replace b, k and c; their fb is read
// at age t0 - jb, floored at 1e-6 so the age stays positive.
double high_performance_creep(const TimeDependentConcrete& law, double t, double t0, double delta) {
  const bool bpel_form = is_bhp(law.code);
  const bool silica = law.code == ConcreteCode::Bhp2 || law.code == ConcreteCode::Ec2Bhp2;
  const double fc0 = bpel_form ? std::min(law.fck * t0 / (1.4 + 0.95 * t0), law.fck)
                               : raw_strength(law, t0);
  double b = 1.4, k = 0.4, c = 3.1;
  if (silica) {
    const double fb = bpel_form ? fc0 : raw_strength(law, std::max(t0 - law.jb, 1e-6));
    b = 3.6 / std::pow(fb, 0.37);
    k = 0.37;
    c = 2.8;
  }
  const double root = std::sqrt(delta);
  const double bound = k * std::exp(c * fc0 / law.fck);
  const double basic = b * (std::isinf(root) ? 1.0 : root / (root + bound));
  const double d = silica ? 1000.0 : 3200.0;
  // Drying creep is the growth of bhp_drying between loading and t, never negative.
  const double drying = d * std::max(bhp_drying(law, t) - bhp_drying(law, t0), 0.0);
  return (basic + drying) * kr(law);
}

// ln(1 + 0.01^0.1): the first 0.01 day of the B3 response counts as elastic.
constexpr double kB3ElasticOffset = 0.4891671703111018;

// Sums the basic-creep compliance (q2 Q, the q3 log term, q4 ln(t / t0)), less the elastic offset,
// plus the drying term cd. Multiplying by km 4734 sqrt(fc) and kr turns it into a coefficient on
// the same modulus that reference_modulus uses for AciB3.
double b3_creep(const TimeDependentConcrete& law, double t, double t0, double delta) {
  const double fc = fc_b3(law);
  const double q2 = 0.0001854 * std::sqrt(law.c) * std::pow(fc, -0.9);
  double q3 = 0.0, q4 = 0.0;
  // With c = 0, q2 is already 0 and q3, q4 stay 0, so w / c and ag / c are never formed.
  if (law.c > 0.0) {
    q3 = 0.29 * std::pow(law.w / law.c, 4.0) * q2;
    q4 = 20.3e-6 * std::pow(law.ag / law.c, -0.7);
  }
  const double log_delta = std::log(1.0 + std::pow(delta, 0.1));
  const double z = std::pow(t0, -0.5) * log_delta;
  const double qf = 1.0 / (0.086 * std::pow(t0, 2.0 / 9.0) + 1.21 * std::pow(t0, 4.0 / 9.0));
  const double r = 1.7 * std::pow(t0, 0.12) + 8.0;
  // The z > 0 guard keeps qf / z from dividing by zero.
  const double q = z > 0.0 ? qf * std::pow(1.0 + std::pow(qf / z, r), -1.0 / r) : 0.0;

  const B3Drying dry = b3_drying(law);
  const double q5 = 0.757 / fc * std::pow(std::abs(dry.eps_inf) * 1e6, -0.6);
  const auto e = [&](double x) { return std::exp(-8.0 * (1.0 - (1.0 - law.rh / 100.0) * dry.s_at(x))); };
  const double et = e(t), et0 = e(t0);
  // The drying term is taken only while e grows, so the square root never sees a negative
  // argument.
  const double cd = et > et0 ? q5 * std::sqrt(et - et0) : 0.0;

  const double compliance = q2 * q + q3 * log_delta + q4 * std::log(t / t0) -
                            kB3ElasticOffset * (q2 / std::sqrt(t0) + q3) + cd;
  return kr(law) * law.km * 4734.0 * std::sqrt(fc) * compliance;
}

// Reference modulus of the creep strain.
}  // namespace

// Zero until the fibre is loaded (t <= t0), then one law per code; the return after the switch
// covers a code value outside the enumerators.
double raw_creep(const TimeDependentConcrete& law, double t, double t0) {
  if (t <= t0) return 0.0;
  const double delta = t - t0;
  switch (law.code) {
    case ConcreteCode::Ec2: return ec2_creep(law, t0, delta);
    case ConcreteCode::Ceb90: return ceb_creep(law, t0, delta);
    case ConcreteCode::Fib2010: return fib_creep(law, t0, delta);
    case ConcreteCode::Bpel91:
    case ConcreteCode::BpelBl: return bpel_creep(law, t0, delta);
    case ConcreteCode::Bhp1:
    case ConcreteCode::Bhp2:
    case ConcreteCode::Ec2Bhp1:
    case ConcreteCode::Ec2Bhp2: return high_performance_creep(law, t, t0, delta);
    case ConcreteCode::AciB3: return b3_creep(law, t, t0, delta);
  }
  return 0.0;
}

}  // namespace detail

double TimeDependentConcrete::creep_coefficient(double t, double t0) const {
  return detail::refuse_degenerate(*this, detail::raw_creep(*this, t, t0));
}

// For the EC2 family: 1.05 times the 28-day EC2 modulus without beta_cc. For AciB3: the factor
// b3_creep multiplies by. Otherwise modulus(28).
double TimeDependentConcrete::reference_modulus() const {
  if (detail::is_ec2_family(code)) return 1.05 * km * 22000.0 * std::pow(detail::fcm(*this) / 10.0, 0.3);
  if (code == ConcreteCode::AciB3) return km * 4734.0 * std::sqrt(detail::fc_b3(*this));
  return modulus(28.0);
}

// Exactly 1 up to a stress ratio of 0.45, and also when fcm_t0 is zero, negative or NaN; a ratio
// of 0.6 gives exp(0.225) ≈ 1.25.
double nonlinear_creep_factor(double sigma_c, double fcm_t0) {
  if (!(fcm_t0 > 0.0)) return 1.0;
  return std::exp(1.5 * (std::max(sigma_c / fcm_t0, 0.45) - 0.45));
}

// Both creep coefficients of creep_strain_tension_aware get the same factor, since sigma_c and t0
// are unchanged.
double TimeDependentConcrete::creep_coefficient_nl(double t, double t0, double sigma_c) const {
  const double phi = creep_coefficient(t, t0);
  return linear_creep ? phi : phi * nonlinear_creep_factor(sigma_c, strength(t0));
}

// modulus(28) over the EC2 reference modulus; 1 for every code outside the EC2 family.
double TimeDependentConcrete::creep_strain_ratio() const {
  if (!detail::is_ec2_family(code)) return 1.0;
  return detail::refuse_degenerate(
      *this, modulus(28.0) / (1.05 * km * 22000.0 * std::pow(detail::fcm(*this) / 10.0, 0.3)));
}

// Strain increment between t1 and t2 of a fibre loaded at t0. A negative sigma_c gives zero unless
// tensile_creep is set. For sigma_c = 10, phi2 - phi1 = 0.5 and a reference modulus of 30000, the
// result is about 1.67e-4.
double TimeDependentConcrete::creep_strain_tension_aware(double t1, double t2, double t0,
                                                         double sigma_c) const {
  if (sigma_c < 0.0 && !tensile_creep) return 0.0;
  const double phi2 = creep_coefficient_nl(t2, t0, sigma_c);
  const double phi1 = creep_coefficient_nl(t1, t0, sigma_c);
  return detail::refuse_degenerate(*this, sigma_c * (phi2 - phi1) / reference_modulus());
}

}  // namespace brq_model::creep
