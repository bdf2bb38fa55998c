// `BondLaw`: the shape of the force build-up of a pretensioned strand from a free end.
#include "brq_py/prestress.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_model::prestress::BondLaw;

Ref law_object(BondLaw law) { return make_instance(bond_law_class(), std::move(law)); }

Ref lineaire() { return law_object(BondLaw{BondLaw::Lineaire{}}); }
constexpr Method kLineaire{Sig{"lineaire"}, &lineaire, "The linear build-up f = s / l_bt."};

Ref parabol() { return law_object(BondLaw{BondLaw::Parabol{}}); }
constexpr Method kParabol{Sig{"parabol"}, &parabol, "The parabolic build-up f = 2u - u^2."};

Ref bilineaire(double lg1, double alpha) {
  return law_object(BondLaw{BondLaw::Bilineaire{lg1, alpha}});
}
constexpr Method kBilineaire{Sig{"bilineaire", f64("lg1"), f64("alpha")}, &bilineaire,
                             "Two straight branches meeting at (lg1, alpha); not validated."};

Ref name(const BondLaw& self) {
  constexpr const char* kNames[] = {"lineaire", "parabol", "bilineaire"};
  return values::text(kNames[self.form.index()]);
}
constexpr Method kName{Sig{"name"}, &name, "\"lineaire\", \"parabol\" or \"bilineaire\"."};

Ref validate(const BondLaw& self, double l_bt) {
  self.validate(l_bt);
  return none();
}
constexpr Method kValidate{Sig{"validate", f64("l_bt")}, &validate,
                           "Raises ValueError when the law cannot develop the force over l_bt."};

Ref developed_fraction(const BondLaw& self, double s, double l_bt) {
  return values::f64(self.fraction(s, l_bt));
}
constexpr Method kDevelopedFraction{Sig{"developed_fraction", f64("s"), f64("l_bt")},
                                    &developed_fraction,
                                    "Bond-developed fraction f(s) in [0, 1]."};

Ref shear_density(const BondLaw& self, double s, double l_bt) {
  return values::f64(self.derivative(s, l_bt));
}
constexpr Method kShearDensity{Sig{"shear_density", f64("s"), f64("l_bt")}, &shear_density,
                               "df/ds, 0 outside (0, l_bt)."};

ClassSpec law_spec() {
  return {.name = "BondLaw",
          .doc = "Bond law of a pretensioned strand (`brasquel.BondLaw`).",
          .methods = {static_method<kLineaire>(), static_method<kParabol>(),
                      static_method<kBilineaire>(), reader<BondLaw, kName>(),
                      reader<BondLaw, kValidate>(), reader<BondLaw, kDevelopedFraction>(),
                      reader<BondLaw, kShearDensity>()}};
}

}  // namespace

ClassDef& bond_law_class() { return class_def<BondLaw, law_spec>(); }

}  // namespace brasquel
