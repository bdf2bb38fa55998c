// Strength and modulus growth with age.
#include "concrete_terms.hpp"

#include <algorithm>
#include <cmath>

namespace brq_model::creep {
namespace detail {

// fck t / (1.4 + 0.95 t) capped at fck: the high-strength BPEL growth.
static double bpel_fast_growth(double fck, double t) { return std::min(fck * t / (1.4 + 0.95 * t), fck); }

// The age passes through clamp_age first. Both BPEL forms reach fck exactly at 28 days (4.76 +
// 0.83 * 28 = 28, 1.4 + 0.95 * 28 = 28). The B3 form is not capped: at 28 days it is 28 / 27.8 ≈
// 1.007 fc_b3.
double raw_strength(const TimeDependentConcrete& law, double t) {
  t = clamp_age(t);
  switch (law.code) {
    case ConcreteCode::Ec2:
    case ConcreteCode::Ceb90:
    case ConcreteCode::Ec2Bhp1:
    case ConcreteCode::Ec2Bhp2:
    case ConcreteCode::Fib2010:
      return fcm(law) * beta_cc(growth_s(law), t);
    case ConcreteCode::Bpel91:
    case ConcreteCode::BpelBl:
      if (law.fck <= 40.0) return std::min(law.fck * t / (4.76 + 0.83 * t), law.fck);
      return bpel_fast_growth(law.fck, t);
    case ConcreteCode::Bhp1:
    case ConcreteCode::Bhp2:
      return bpel_fast_growth(law.fck, t);
    case ConcreteCode::AciB3:
      return t / (4.0 + 0.85 * t) * fc_b3(law);
  }
  return 0.0;
}

// EC2 scales its 28-day modulus by beta_cc^0.3, CEB and fib by sqrt(beta_cc); BPEL takes 11000 km
// times the cube root of the age strength. Bhp1 and Bhp2 use the fast growth whatever fck is,
// unlike raw_strength for BPEL.
static double raw_modulus(const TimeDependentConcrete& law, double t) {
  t = clamp_age(t);
  switch (law.code) {
    case ConcreteCode::Ec2:
    case ConcreteCode::Ec2Bhp1:
    case ConcreteCode::Ec2Bhp2:
      return law.km * 22000.0 * std::pow(fcm(law) / 10.0, 0.3) *
             std::pow(beta_cc(growth_s(law), t), 0.3);
    case ConcreteCode::Ceb90:
    case ConcreteCode::Fib2010:
      return law.km * 21500.0 * std::pow(fcm(law) / 10.0, 1.0 / 3.0) *
             std::sqrt(beta_cc(growth_s(law), t));
    case ConcreteCode::Bpel91:
    case ConcreteCode::BpelBl:
      return law.km * 11000.0 * std::pow(raw_strength(law, t), 1.0 / 3.0);
    case ConcreteCode::Bhp1:
    case ConcreteCode::Bhp2:
      return law.km * 11000.0 * std::pow(bpel_fast_growth(law.fck, t), 1.0 / 3.0);
    case ConcreteCode::AciB3:
      return law.km * 4734.0 * std::sqrt(fc_b3(law)) * std::sqrt(t / (0.85 * t + 4.0));
  }
  return 0.0;
}

}  // namespace detail

// The creep and shrinkage laws call raw_strength directly; only these two public accessors route
// the value through refuse_degenerate.
double TimeDependentConcrete::strength(double t) const {
  return detail::refuse_degenerate(*this, detail::raw_strength(*this, t));
}

double TimeDependentConcrete::modulus(double t) const {
  return detail::refuse_degenerate(*this, detail::raw_modulus(*this, t));
}

}  // namespace brq_model::creep
