// `PretensionBond`: the bond profile of one pretensioned strand on one bar.
#include "brq_py/prestress.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_model::prestress::BenchState;
using brq_model::prestress::BondLaw;
using brq_model::prestress::PretensionBond;

// None stands for a transferred strand.
PretensionBond make_bond(BondLaw law, double l_bt, std::optional<BenchState> state,
                         bool origin_transfer, double origin_offset, bool extremity_transfer,
                         double extremity_offset) {
  // The bond starts default-constructed and has each field assigned from the constructor
  // arguments.
  PretensionBond bond;
  // The law arrives by value, so moving it into the bond leaves the argument's own object alone.
  bond.law = std::move(law);
  bond.l_bt = l_bt;
  bond.origin_offset = origin_offset;
  bond.extremity_offset = extremity_offset;
  // The stored state is always set, which is why the state getter needs no None branch.
  bond.state = state.value_or(BenchState::Transferred);
  bond.origin_transfer = origin_transfer;
  bond.extremity_transfer = extremity_transfer;
  return bond;
}
// Only law and l_bt are required. State is optional, and the transfer flags and offsets default to
// false and 0.0, so a bare call describes a transferred strand with neither end free.
constexpr Method kBondNew{
    Sig{"PretensionBond", instance_copy<BondLaw, bond_law_class>("law"), f64("l_bt"),
        opt_arg("state", copy_arg<BenchState, bench_state_class>),
        flag("origin_transfer", false), f64("origin_offset", 0.0),
        flag("extremity_transfer", false), f64("extremity_offset", 0.0)},
    &make_bond};

// make_instance wraps the stored law in a new Python BondLaw instance on each read.
Ref law(const PretensionBond& self) { return make_instance(bond_law_class(), self.law); }
Ref l_bt(const PretensionBond& self) { return values::f64(self.l_bt); }
Ref state(const PretensionBond& self) { return make_instance(bench_state_class(), self.state); }
Ref origin_transfer(const PretensionBond& self) { return values::boolean(self.origin_transfer); }
Ref origin_offset(const PretensionBond& self) { return values::f64(self.origin_offset); }
Ref extremity_transfer(const PretensionBond& self) {
  return values::boolean(self.extremity_transfer);
}
Ref extremity_offset(const PretensionBond& self) { return values::f64(self.extremity_offset); }

// The check itself is done by PretensionBond::validate, which raises on failure. On success the
// Python call returns None.
Ref validate(const PretensionBond& self) {
  self.validate();
  return none();
}
constexpr Method kValidate{Sig{"validate"}, &validate,
                           "Raises ValueError when the profile cannot develop the force."};

// The bar length is passed with each call, not stored in the bond, so one profile can be evaluated
// on bars of different lengths.
Ref fraction_at(const PretensionBond& self, double x, double length) {
  return values::f64(self.fraction_at(x, length));
}
constexpr Method kFractionAt{Sig{"fraction_at", f64("x"), f64("length")}, &fraction_at,
                             "Effective bonded fraction at bar abscissa x."};

// Takes the same x and length as fraction_at and gives the slope of that fraction along the bar.
Ref shear_density_at(const PretensionBond& self, double x, double length) {
  return values::f64(self.shear_density_at(x, length));
}
constexpr Method kShearDensityAt{Sig{"shear_density_at", f64("x"), f64("length")},
                                 &shear_density_at, "d fraction_at / dx."};

// The three methods are readers over a const bond, and the spec lists getters only. Through this
// class a bond's fields are therefore fixed once it is constructed.
ClassSpec bond_spec() {
  using P = PretensionBond;
  return {.name = "PretensionBond",
          .doc = "Bond profile of a pretensioned strand on one bar (`brasquel.PretensionBond`).",
          .init = constructor<P, kBondNew>(),
          .methods = {reader<P, kValidate>(), reader<P, kFractionAt>(),
                      reader<P, kShearDensityAt>()},
          .getters = {property<P, law>("law", "A copy of the bond law."),
                      property<P, l_bt>("l_bt", "Transmission length."),
                      property<P, state>("state", "A copy of the bench state."),
                      property<P, origin_transfer>("origin_transfer", "Free end at the origin."),
                      property<P, origin_offset>("origin_offset", "Origin distance from it."),
                      property<P, extremity_transfer>("extremity_transfer",
                                                      "Free end at the extremity."),
                      property<P, extremity_offset>("extremity_offset",
                                                    "Extremity distance from it.")}};
}

}  // namespace

// The class is built from bond_spec by class_def and registered under the PretensionBond type.
ClassDef& pretension_bond_class() { return class_def<PretensionBond, bond_spec>(); }

}  // namespace brasquel
