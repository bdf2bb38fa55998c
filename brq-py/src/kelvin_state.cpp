// `KelvinState`: the evolving internal variables of a Kelvin chain (rate-type creep).
#include <vector>

#include "brq_py/concrete.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_model::hereditary::KelvinState;

Ref add_stress(KelvinState& self, const std::vector<double>& coeffs, double dsigma) {
  self.add_stress(coeffs, dsigma);
  return none();
}
constexpr Method kAddStress{Sig{"add_stress", arg("coeffs", convert::f64_list), f64("dsigma")},
                            &add_stress,
                            "Raises the targets by dsigma times the coefficients (those of\n"
                            "`KelvinChain.coeffs_at` at the loading age)."};

Ref advance(KelvinState& self, double dt) {
  self.advance(dt);
  return none();
}
constexpr Method kAdvance{Sig{"advance", f64("dt")}, &advance,
                          "Moves the state dt days forward (nothing when dt <= 0)."};

Ref creep(const KelvinState& self) { return values::f64(self.total_creep()); }
constexpr Method kCreep{Sig{"creep"}, &creep, "The accumulated creep."};

ClassSpec state_spec() {
  return {.name = "KelvinState",
          .doc = "The rate-type state of a Kelvin creep chain (`brasquel.KelvinState`).",
          .methods = {builder<KelvinState, kAddStress>(), builder<KelvinState, kAdvance>(),
                      reader<KelvinState, kCreep>()}};
}

}  // namespace

ClassDef& kelvin_state_class() { return class_def<KelvinState, state_spec>(); }

}  // namespace brasquel
