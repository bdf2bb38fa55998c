// The `CableTrace` class: a polyline tendon in a bar's local frame.
#include "brq_py/prestress.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

// The points are kept as given, in any order.
PyCableTrace make_cable_trace(std::int64_t bar, std::vector<brq_model::F3> points, double force) {
  PyCableTrace payload;
  payload.trace.bar = bar;
  payload.trace.points = std::move(points);
  payload.trace.force = force;
  return payload;
}
constexpr Method kCableTraceNew{
    Sig{"CableTrace", i64("bar"), arg("points", convert::f64_tuple_list<3>), f64("force")},
    &make_cable_trace};

Ref total_deviation(const PyCableTrace& self) { return values::f64_tuple(self.trace.total_deviation()); }
constexpr Method kTotalDeviation{Sig{"total_deviation"}, &total_deviation,
                                 "`P (unit(last segment) - unit(first segment))`."};

Ref deviation_forces(const PyCableTrace& self) {
  return values::list_of(self.trace.deviation_forces(), [](const auto& f) {
    return values::tuple(values::f64_tuple(f.position), values::f64_tuple(f.force));
  });
}
constexpr Method kDeviationForces{Sig{"deviation_forces"}, &deviation_forces,
                                  "`((x, y, z), (fx, fy, fz))` at every interior vertex."};

ClassSpec cable_trace_spec() {
  return {.name = "CableTrace",
          .doc = "A polyline prestressing tendon (`brasquel.CableTrace`): passage points `(x, y, z)`\n"
                 "in the bar's local frame (`x` the abscissa from the bar's origin) and the effective\n"
                 "force.",
          .init = constructor<PyCableTrace, kCableTraceNew>(),
          .methods = {reader<PyCableTrace, kTotalDeviation>(),
                      reader<PyCableTrace, kDeviationForces>()}};
}

}  // namespace

ClassDef& cable_trace_class() { return class_def<PyCableTrace, cable_trace_spec>(); }

}  // namespace brasquel
