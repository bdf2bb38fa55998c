// Constructors, virgin states and the strain update of the hysteretic fibre laws.
#include "brq_fiber/hereditary/hysteretic_law.hpp"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "brq_fiber/ambient/ambient_law.hpp"
#include "brq_fiber/ambient/ec2_concrete_parameters.hpp"
#include "brq_fiber/hereditary/hereditary_law_error.hpp"

namespace brq_fiber::hereditary {

namespace {

using Error = HereditaryLawError;
using Named = std::pair<const char*, double>;

// Throws the NotFinite error carrying the parameter's name from the pair.
void require_finite(const Named& p) {
  if (!std::isfinite(p.second)) throw Error(Error::NotFinite{p.first});
}
// The negated test also sends NaN to NotPositive.
void require_positive(const Named& p) {
  if (!(p.second > 0.0)) throw Error(Error::NotPositive{p.first});
}

// One-dimensional return mapping with linear kinematic hardening H = E*b/(1 - b).
HystereticUpdate update_steel(const SteelKinematic& l, const HereditaryFiberState& prior, double eps) {
  // H is the kinematic hardening modulus. b = 0 gives H = 0, which is perfectly plastic. The
  // constructor keeps b < 1, so the divisor is never zero. With E = 200000 and b = 0.01, H =
  // 2000/0.99 ≈ 2020.2.
  const double h = l.b > 0.0 ? l.e * l.b / (1.0 - l.b) : 0.0;
  double p = prior.plastic_strain;
  double alpha = prior.memory;
  // The trial stress assumes an elastic step from the prior plastic strain. memory holds the back
  // stress, the centre of the yield interval.
  const double sigma_trial = l.e * (eps - p);
  const double xi = sigma_trial - alpha;
  const double phi = std::abs(xi) - l.fy;
  HereditaryFiberState next{StateKind::Steel, eps, sigma_trial, l.e, p, alpha};
  if (phi > 0.0) {
    const double s = xi >= 0.0 ? 1.0 : -1.0;
    // Linear hardening gives the plastic multiplier in closed form. For E = 200000, fy = 400, b =
    // 0, eps = 0.003 from a virgin state: trial stress 600, phi = 200, dgamma = 0.001, stress 400,
    // plastic strain 0.001.
    const double dgamma = phi / (l.e + h);
    next.sigma = sigma_trial - s * l.e * dgamma;
    // E·H/(E+H) reduces to E·b, the post-yield slope.
    next.tangent = l.e * h / (l.e + h);
    next.plastic_strain = p + s * dgamma;
    next.memory = alpha + s * h * dgamma;
  }
  // On the elastic path, next keeps the prior plastic strain and back stress, with the tangent E.
  return {next.sigma, next.tangent, next};
}

// On the parabola-rectangle envelope at or below the most compressive strain so far; otherwise on
// the line of slope e_unl through the zero-stress strain, open (no stress) on its tension side.
HystereticUpdate update_concrete(const ConcreteNoTension& l, const HereditaryFiberState& prior, double eps) {
  // Stress and tangent start at zero, which is the result when eps lies on the open tension side
  // of the zero-stress strain.
  HereditaryFiberState next{StateKind::Concrete, eps, 0.0, 0.0, prior.plastic_strain, prior.memory};
  // memory is the most compressive strain reached. A strain at or beyond it loads the virgin
  // envelope and moves the memory.
  if (eps <= prior.memory) {
    const ambient::AmbientLaw envelope = ambient::ParabolaRectangle{l.fcd, l.eps_c2, l.eps_cu2, l.n};
    next.sigma = ambient::stress(envelope, eps);
    next.tangent = ambient::tangent(envelope, eps);
    next.memory = eps;
    // The zero-stress strain is placed so that a line of slope e_unl through the new envelope
    // point crosses zero stress there.
    next.plastic_strain = eps - next.sigma / l.e_unl;
  } else if (eps < prior.plastic_strain) {
    next.sigma = l.e_unl * (eps - prior.plastic_strain);
    next.tangent = l.e_unl;
  }
  return {next.sigma, next.tangent, next};
}

// Visitor binding the prior state by reference and the strain, so std::visit picks the update for
// the law's alternative. It lives only within one update call.
struct Update {
  const HereditaryFiberState& prior;
  double eps;
  HystereticUpdate operator()(const SteelKinematic& l) const { return update_steel(l, prior, eps); }
  HystereticUpdate operator()(const ConcreteNoTension& l) const { return update_concrete(l, prior, eps); }
};

// Any law that does not hold SteelKinematic is reported as Concrete.
StateKind kind_of(const HystereticFiberLaw& law) {
  return std::holds_alternative<SteelKinematic>(law) ? StateKind::Steel : StateKind::Concrete;
}

}  // namespace

// Finiteness of all three values is checked first, then positivity of e and fy, then b. The bound
// b < 1 keeps H finite in update_steel.
HystereticFiberLaw HystereticFiberLaw::steel_kinematic(double e, double fy, double b) {
  for (const Named& p : {Named{"e", e}, Named{"fy", fy}, Named{"b", b}}) require_finite(p);
  for (const Named& p : {Named{"e", e}, Named{"fy", fy}}) require_positive(p);
  if (!(b >= 0.0 && b < 1.0)) throw Error(Error::HardeningRatio{});
  return SteelKinematic{e, fy, b};
}

// Each parameter is checked for finiteness, then for positivity, in the listed order, so the first
// bad one decides the error.
HystereticFiberLaw HystereticFiberLaw::concrete_no_tension(double fcd, double eps_c2, double eps_cu2, double n,
                                                           double e_unl) {
  for (const Named& p : {Named{"fcd", fcd}, Named{"eps_c2", eps_c2}, Named{"eps_cu2", eps_cu2}, Named{"n", n},
                         Named{"e_unl", e_unl}}) {
    require_finite(p);
    require_positive(p);
  }
  if (eps_cu2 < eps_c2) throw Error(Error::EnvelopeStrains{});
  return ConcreteNoTension{fcd, eps_c2, eps_cu2, n, e_unl};
}

// f_ck is checked only for finiteness and the Table 3.1 range. The envelope's eps_c2, eps_cu2 and
// n are derived from it.
HystereticFiberLaw HystereticFiberLaw::ec2_concrete_no_tension(double fck, double fcd, double e_unl) {
  for (const Named& p : {Named{"fck", fck}, Named{"fcd", fcd}, Named{"e_unl", e_unl}}) require_finite(p);
  for (const Named& p : {Named{"fcd", fcd}, Named{"e_unl", e_unl}}) require_positive(p);
  if (!ambient::fck_in_table_range(fck)) throw Error(Error::FckRange{fck});
  const ambient::Ec2ParabolaParameters t = ambient::ec2_parabola_parameters(fck);
  return ConcreteNoTension{fcd, t.eps_c2, t.eps_cu2, t.n, e_unl};
}

// A non-finite strain and a state of the other law kind are rejected before dispatch. The cast
// hands std::visit the variant base.
HystereticUpdate HystereticFiberLaw::update(const HystereticFiberLaw& law, const HereditaryFiberState& prior,
                                            double eps) {
  if (!std::isfinite(eps)) throw Error(Error::NotFinite{"eps"});
  if (prior.kind != kind_of(law)) throw Error(Error::StateKind{});
  return std::visit(Update{prior, eps}, static_cast<const HystereticLawVariant&>(law));
}

// Only steel starts with a non-zero tangent, E. Concrete keeps the other defaults of
// HereditaryFiberState.
HereditaryFiberState initial_state(const HystereticFiberLaw& law) {
  HereditaryFiberState s;
  s.kind = kind_of(law);
  if (const auto* steel = std::get_if<SteelKinematic>(&law)) s.tangent = steel->e;
  return s;
}

// Upper bound on any tangent the law can return. For concrete it is the larger of the parabola's
// initial slope n·fcd/eps_c2 and e_unl. For example, n = 2, fcd = 20 and eps_c2 = 0.002 give
// 20000, so e_unl = 30000 wins.
double tangent_sup(const HystereticFiberLaw& law) {
  if (const auto* steel = std::get_if<SteelKinematic>(&law)) return steel->e;
  const auto& c = std::get<ConcreteNoTension>(law);
  return std::fmax(c.n * c.fcd / c.eps_c2, c.e_unl);  // fmax ignores a NaN operand
}

}  // namespace brq_fiber::hereditary
