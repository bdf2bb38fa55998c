// The `CableTrace` class: a polyline tendon in a bar's local frame.
#include "brq_py/prestress.hpp"

namespace brasquel {

namespace {

constexpr Signature kCableTraceNew{"CableTrace", {req("bar"), req("points"), req("force")}};

// Each point is an exact tuple (x, y, z); the points are kept as given, in any order.
brq_model::F3 trace_point(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 3);
  return {convert::f64(items[0]), convert::f64(items[1]), convert::f64(items[2])};
}

PyCableTrace make_cable_trace(const Args& a) {
  PyCableTrace payload;
  payload.trace.bar = a.i64(0);
  payload.trace.points =
      a.with_note(1, [](PyObject* o) { return convert::list(o, trace_point); });
  payload.trace.force = a.f64(2);
  return payload;
}

void describe_cable_trace(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<PyCableTrace>(
      slots, spec,
      make_doc(kCableTraceNew,
               "A polyline prestressing tendon (`brasquel.CableTrace`): passage points `(x, y, z)`\n"
               "in the bar's local frame (`x` the abscissa from the bar's origin) and the effective\n"
               "force.",
               false));
  spec.flags &= ~static_cast<unsigned int>(Py_TPFLAGS_DISALLOW_INSTANTIATION);
  slots.push_back({Py_tp_new, reinterpret_cast<void*>(
                                  &constructor<PyCableTrace, make_cable_trace, kCableTraceNew>)});
}

}  // namespace

ClassDef& cable_trace_class() {
  static ClassDef def{"CableTrace", false, &describe_cable_trace};
  return def;
}

}  // namespace brasquel
