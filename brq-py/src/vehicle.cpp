// `Vehicle`: a named road vehicle made of axles of wheels.
#include <string>
#include <utility>
#include <vector>

#include "brq_py/convert.hpp"
#include "brq_py/patterns.hpp"
#include "brq_py/vehicles.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::traffic::Axle;
using brq_analysis::traffic::Vehicle;

// (offset, [(position, load), …]) as an exact pair; the engine's axle holds (wheels, offset).
Axle axle(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 2);
  const double offset = convert::f64(items[0]);
  return Axle{convert::f64_pair_list(items[1]), offset};
}
std::vector<Axle> axle_list(PyObject* object) { return convert::list(object, axle); }

Vehicle make_vehicle(std::string name, std::vector<Axle> axles) { return Vehicle{std::move(name), std::move(axles)}; }
constexpr Method kVehicleNew{Sig{"Vehicle", str("name"), arg("axles", axle_list)}, &make_vehicle};

Ref name(const Vehicle& self) { return values::text(self.name); }

// One (offset, load) per axle, the load the sum of its wheels from negative zero.
Ref axle_loads(const Vehicle& self) {
  std::vector<brq_analysis::Axle> loads;
  for (const Axle& a : self.axles) {
    double load = -0.0;
    for (const auto& wheel : a.wheels) load += wheel.second;
    loads.emplace_back(a.offset, load);
  }
  return values::axle_list(loads);
}
constexpr Method kAxleLoads{Sig{"axle_loads"}, &axle_loads,
                            "`(offset, load)` per axle in order, the load summed over its wheels."};

ClassSpec vehicle_spec() {
  return {.name = "Vehicle",
          .doc = "A road vehicle (`brasquel.Vehicle`): `axles` as `(offset, wheels)` tuples, `wheels` as\n"
                 "`(transverse position, load)` tuples.",
          .init = constructor<Vehicle, kVehicleNew>(),
          .methods = {reader<Vehicle, kAxleLoads>()},
          .getters = {property<Vehicle, name>("name", "The vehicle's label.")}};
}

}  // namespace

ClassDef& vehicle_class() { return class_def<Vehicle, vehicle_spec>(); }

}  // namespace brasquel
