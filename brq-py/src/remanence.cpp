// `Remanence`: a fraction of a prior traffic effect carried into the envelope of the current one.
#include <array>
#include <cmath>

#include "brq_analysis/traffic/traffic_error.hpp"
#include "brq_py/convert.hpp"
#include "brq_py/traffic.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using Effect = std::array<double, 2>;  // (max, min)

// Provides a Python `Remanence` class that holds a `(max, min)` pair carried over from a prior
// traffic effect and adds it, bound by bound, to a current effect. Three static constructors make
// instances. `none` carries zeros. `from_prior` scales a prior pair by a fraction that it first
// checks lies in [0, 1]. `regulatory` always throws. The `carried` property returns the stored
// pair, and `envelope` returns the current pair plus that stored pair.
struct Remanence {
  // Zero by default, so an instance built by `none` leaves `envelope` equal to its input.
  Effect carried{0.0, 0.0};
};

Ref none_carried() { return make_instance(remanence_class(), Remanence{}); }
constexpr Method kNone{Sig{"none"}, &none_carried, "A remanence carrying nothing."};

Ref from_prior(const Effect& prior, double fraction) {
  // The `isfinite` test comes first because NaN compares false against both bounds and would
  // otherwise pass the range check. Both ends are allowed, so 0 and 1 are accepted.
  if (!std::isfinite(fraction) || fraction < 0.0 || fraction > 1.0) {
    throw brq_analysis::traffic::TrafficError::remanence_fraction(fraction);
  }
  // Both bounds are scaled by the same non-negative fraction, so a prior with max ≥ min keeps that
  // order. For example, prior (10, -4) with fraction 0.5 carries (5, -2).
  return make_instance(remanence_class(), Remanence{{fraction * prior[0], fraction * prior[1]}});
}
constexpr Method kFromPrior{Sig{"from_prior", arg("prior", convert::f64_tuple<2>), f64("fraction")}, &from_prior,
                            "Carry `fraction` (0 to 1) of the `prior` `(max, min)`."};

// Never returns; the `Ref` return type exists only to fit the static-method signature.
Ref regulatory() {
  throw brq_analysis::traffic::TrafficError::no_held_data(
      "traffic remanence",
      "no regulatory remanence (carry-over) coefficient is held in docs/references/; supply the residual fraction "
      "explicitly via Remanence::from_prior");
}
constexpr Method kRegulatory{Sig{"regulatory"}, &regulatory,
                             "Always refused: no regulatory carry-over coefficient is held; use `from_prior`."};

Ref carried(const Remanence& self) { return values::f64_tuple<2>(self.carried); }

// Adds component by component: carried (5, -2) on current (20, -6) gives (25, -8), so a negative
// carried minimum makes the minimum lower.
Ref envelope(const Remanence& self, const Effect& current) {
  return values::f64_tuple<2>({current[0] + self.carried[0], current[1] + self.carried[1]});
}
constexpr Method kEnvelope{Sig{"envelope", arg("current", convert::f64_tuple<2>)}, &envelope,
                           "The `current` `(max, min)` plus the carried part, bound by bound."};

ClassSpec remanence_spec() {
  return {.name = "Remanence",
          .doc = "A residual fraction of a prior traffic effect (`brasquel.Remanence`).",
          .methods = {static_method<kNone>(), static_method<kFromPrior>(), static_method<kRegulatory>(),
                      reader<Remanence, kEnvelope>()},
          .getters = {property<Remanence, carried>("carried", "The carried `(max, min)`.")}};
}

}  // namespace

ClassDef& remanence_class() { return class_def<Remanence, remanence_spec>(); }

}  // namespace brasquel
