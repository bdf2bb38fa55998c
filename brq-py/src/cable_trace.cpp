// The `CableTrace` class: a polyline tendon in a bar's local frame.
#include "brq_py/prestress.hpp"

namespace brasquel {

namespace {

// Each point is an exact tuple (x, y, z); the points are kept as given, in any order.
brq_model::F3 trace_point(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 3);
  return {convert::f64(items[0]), convert::f64(items[1]), convert::f64(items[2])};
}
std::vector<brq_model::F3> trace_points(PyObject* object) {
  return convert::list(object, trace_point);
}

PyCableTrace make_cable_trace(std::int64_t bar, std::vector<brq_model::F3> points, double force) {
  PyCableTrace payload;
  payload.trace.bar = bar;
  payload.trace.points = std::move(points);
  payload.trace.force = force;
  return payload;
}
constexpr Method kCableTraceNew{
    Sig{"CableTrace", i64("bar"), arg("points", trace_points), f64("force")}, &make_cable_trace};

ClassSpec cable_trace_spec() {
  return {.name = "CableTrace",
          .doc = "A polyline prestressing tendon (`brasquel.CableTrace`): passage points `(x, y, z)`\n"
                 "in the bar's local frame (`x` the abscissa from the bar's origin) and the effective\n"
                 "force.",
          .init = constructor<PyCableTrace, kCableTraceNew>()};
}

}  // namespace

ClassDef& cable_trace_class() { return class_def<PyCableTrace, cable_trace_spec>(); }

}  // namespace brasquel
