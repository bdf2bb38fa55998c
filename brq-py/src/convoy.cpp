// `Convoy`: vehicles placed at longitudinal offsets, lowered to a pattern of point axles.
#include <utility>

#include "brq_py/patterns.hpp"
#include "brq_py/vehicles.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::traffic::Convoy;
using brq_analysis::traffic::Vehicle;

constexpr auto vehicle_param = instance_copy<Vehicle, vehicle_class>;

Convoy make_convoy() { return Convoy{}; }
constexpr Method kConvoyNew{Sig{"Convoy"}, &make_convoy};

Ref single(const Vehicle& vehicle) {
  Convoy convoy;
  convoy.vehicles.emplace_back(0.0, vehicle);
  return make_instance(convoy_class(), std::move(convoy));
}
constexpr Method kSingle{Sig{"single", vehicle_param("vehicle")}, &single,
                         "A convoy of one copy of `vehicle` at offset 0."};

Ref repeated(const Vehicle& vehicle, double spacing, std::uint64_t count) {
  return make_instance(convoy_class(), Convoy::repeated(vehicle, count, spacing));
}
constexpr Method kRepeated{Sig{"repeated", vehicle_param("vehicle"), f64("spacing"), u64("count")}, &repeated,
                           "`count` copies of `vehicle` at offsets 0, `spacing`, 2·`spacing`, …"};

Ref add(Convoy& self, double offset, Vehicle vehicle) {
  self.vehicles.emplace_back(offset, std::move(vehicle));
  return none();
}
constexpr Method kAdd{Sig{"add", f64("offset"), vehicle_param("vehicle")}, &add,
                      "Append a copy of `vehicle` at `offset`; vehicles keep their insertion order."};

Ref to_pattern(const Convoy& self) { return values::pattern(self.to_pattern()); }
constexpr Method kToPattern{Sig{"to_pattern"}, &to_pattern,
                            "The pattern `(axles, [])`: one `(offset, load)` point per axle with wheels, in\n"
                            "convoy then axle order."};

ClassSpec convoy_spec() {
  return {.name = "Convoy",
          .doc = "Road vehicles at longitudinal offsets (`brasquel.Convoy`).",
          .init = constructor<Convoy, kConvoyNew>(),
          .methods = {static_method<kSingle>(), static_method<kRepeated>(), builder<Convoy, kAdd>(),
                      reader<Convoy, kToPattern>()}};
}

}  // namespace

ClassDef& convoy_class() { return class_def<Convoy, convoy_spec>(); }

}  // namespace brasquel
