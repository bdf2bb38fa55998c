// `Concrete`: a time-dependent concrete law (strength, modulus, shrinkage and creep of one of ten
// code families), immutable once built.
#include <optional>
#include <string>

#include "brq_py/concrete.hpp"
#include "brq_py/words.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_model::creep::TimeDependentConcrete;

// The words are matched after every conversion, the code first; a parameter set that makes the
// laws degenerate is refused here rather than inside a later staging run.
TimeDependentConcrete make_concrete(const std::string& code, double fck, const std::string& cement,
                                    double rh, double h0, double rm, double ts, double km,
                                    double rho_s, double n, double jb, double jp, double theta_max,
                                    double tpa, double w, double c, double ag,
                                    std::optional<std::int64_t> material, bool linear_creep,
                                    bool tensile_creep) {
  TimeDependentConcrete law;
  law.code = parse_concrete_code(code);
  law.cement = parse_cement_class(cement);
  law.fck = fck;
  law.rh = rh;
  law.h0 = h0;
  law.rm = rm;
  law.ts = ts;
  law.km = km;
  law.rho_s = rho_s;
  law.n = n;
  law.jb = jb;
  law.jp = jp;
  law.theta_max = theta_max;
  law.tpa = tpa;
  law.w = w;
  law.c = c;
  law.ag = ag;
  law.material = material;
  law.linear_creep = linear_creep;
  law.tensile_creep = tensile_creep;
  law.validate();
  return law;
}
constexpr Method kConcreteNew{
    Sig{"Concrete", str("code"), f64("fck"), str("cement", "normal"), f64("rh", 80.0),
        f64("h0", 200.0), f64("rm", 0.0), f64("ts", 7.0), f64("km", 1.0), f64("rho_s", 0.0),
        f64("n", 0.0), f64("jb", 0.0), f64("jp", 0.0), f64("theta_max", 20.0), f64("tpa", 0.0),
        f64("w", 0.0), f64("c", 0.0), f64("ag", 0.0), opt_i64("material"),
        flag("linear_creep", true), flag("tensile_creep", true)},
    &make_concrete};

Ref fcm(const TimeDependentConcrete& self) { return values::f64(self.fck + 8.0); }
constexpr Method kFcm{Sig{"fcm"}, &fcm, "Mean 28-day strength, fck + 8 MPa."};

Ref strength(const TimeDependentConcrete& self, double t) { return values::f64(self.strength(t)); }
constexpr Method kStrength{Sig{"strength", f64("t")}, &strength,
                           "Mean compressive strength fc(t) in MPa at age t (days)."};

Ref modulus(const TimeDependentConcrete& self, double t) { return values::f64(self.modulus(t)); }
constexpr Method kModulus{Sig{"modulus", f64("t")}, &modulus, "Modulus E(t) in MPa at age t."};

Ref shrinkage(const TimeDependentConcrete& self, double t) {
  return values::f64(self.shrinkage(t));
}
constexpr Method kShrinkage{Sig{"shrinkage", f64("t")}, &shrinkage,
                            "Free shrinkage strain at age t (shortening positive)."};

Ref creep_coefficient(const TimeDependentConcrete& self, double t, double t0) {
  return values::f64(self.creep_coefficient(t, t0));
}
constexpr Method kCreepCoefficient{Sig{"creep_coefficient", f64("t"), f64("t0")},
                                   &creep_coefficient,
                                   "Creep coefficient phi(t, t0); 0 when t <= t0."};

Ref compliance(const TimeDependentConcrete& self, double t, double t0) {
  return values::f64(1.0 / self.modulus(t0) + self.creep_coefficient(t, t0) / self.reference_modulus());
}
constexpr Method kCompliance{Sig{"compliance", f64("t"), f64("t0")}, &compliance,
                             "Creep compliance J(t, t0) = 1/E(t0) + phi(t, t0)/Ec, in 1/MPa."};

Ref creep_strain_ratio(const TimeDependentConcrete& self) {
  return values::f64(self.creep_strain_ratio());
}
constexpr Method kCreepStrainRatio{Sig{"creep_strain_ratio"}, &creep_strain_ratio,
                                   "E(28)/Ec for the EC2 family, 1.0 for the other codes."};

Ref creep_coefficient_nl(const TimeDependentConcrete& self, double t, double t0, double sigma_c) {
  return values::f64(self.creep_coefficient_nl(t, t0, sigma_c));
}
constexpr Method kCreepCoefficientNl{
    Sig{"creep_coefficient_nl", f64("t"), f64("t0"), f64("sigma_c")}, &creep_coefficient_nl,
    "phi(t, t0), amplified for the stress sigma_c (compression positive) when the law was built\n"
    "with linear_creep=False."};

Ref creep_strain_increment(const TimeDependentConcrete& self, double t1, double t2, double t0,
                           double sigma_c) {
  return values::f64(self.creep_strain_tension_aware(t1, t2, t0, sigma_c));
}
constexpr Method kCreepStrainIncrement{
    Sig{"creep_strain_increment", f64("t1"), f64("t2"), f64("t0"), f64("sigma_c")},
    &creep_strain_increment,
    "Creep strain over [t1, t2] of a fibre loaded at t0 under the sustained stress sigma_c."};

Ref nonlinear_creep_factor(double sigma_c, double fcm_t0) {
  return values::f64(brq_model::creep::nonlinear_creep_factor(sigma_c, fcm_t0));
}
constexpr Method kNonlinearCreepFactor{
    Sig{"nonlinear_creep_factor", f64("sigma_c"), f64("fcm_t0")}, &nonlinear_creep_factor,
    "Non-linear creep amplification exp(1.5 (max(sigma_c/fcm_t0, 0.45) - 0.45)); 1 when\n"
    "fcm_t0 <= 0."};

ClassSpec concrete_spec() {
  return {.name = "Concrete",
          .doc = "A time-dependent concrete law (`brasquel.Concrete`): strength, modulus, shrinkage\n"
                 "and creep of one code family.",
          .init = constructor<TimeDependentConcrete, kConcreteNew>(),
          .methods = {reader<TimeDependentConcrete, kFcm>(),
                      reader<TimeDependentConcrete, kStrength>(),
                      reader<TimeDependentConcrete, kModulus>(),
                      reader<TimeDependentConcrete, kShrinkage>(),
                      reader<TimeDependentConcrete, kCreepCoefficient>(),
                      reader<TimeDependentConcrete, kCompliance>(),
                      reader<TimeDependentConcrete, kCreepStrainRatio>(),
                      reader<TimeDependentConcrete, kCreepCoefficientNl>(),
                      reader<TimeDependentConcrete, kCreepStrainIncrement>(),
                      static_method<kNonlinearCreepFactor>()}};
}

}  // namespace

ClassDef& concrete_class() { return class_def<TimeDependentConcrete, concrete_spec>(); }

}  // namespace brasquel
