// `ArcTrace`: the equilibrium path of an arc-length trace, point by point.
#include <string>

#include "brq_analysis/nonlinear/arc_length.hpp"
#include "brq_py/nonlinear.hpp"
#include "node_lookup.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::nonlinear::ArcPoint;
using brq_analysis::nonlinear::ArcTrace;

// The trace and the positions of its nodes.
struct PyArcTrace {
  ArcTrace value;
  brq_analysis::IdPositions nodes;
};

// One float per path point in point order, so the first entry is the load factor of the unloaded
// start.
Ref lambdas(const PyArcTrace& self) {
  return values::list_of(self.value.points, [](const ArcPoint& point) { return values::f64(point.lambda); });
}
constexpr Method kLambdas{Sig{"lambdas"}, &lambdas, "The load factor of every path point."};

Ref n_neg(const PyArcTrace& self) {
  return values::list_of(self.value.points, [](const ArcPoint& point) { return values::u64(point.n_neg); });
}
constexpr Method kNNeg{Sig{"n_neg"}, &n_neg, "The negative-pivot count of every path point."};

Ref crossings(const PyArcTrace& self) {
  return values::list_of(self.value.crossings, [](std::uint64_t i) { return values::u64(i); });
}
constexpr Method kCrossings{Sig{"crossings"}, &crossings,
                            "Point indices i whose negative-pivot count differs from point i - 1."};

// The state of a point holds six components per node, read at 6 * j + dof, where j is the node's
// position from `nodes`; for example, the node at position 2 with dof index 1 reads state[13].
Ref node_disp(const PyArcTrace& self, std::uint64_t point, std::int64_t node, const std::string& dof_word) {
  const std::size_t dof = brq_model::dof_index(dof_word);
  const std::optional<std::size_t> j = self.nodes.find(node);
  // An unknown node and an out-of-range point raise the same TextError, which the call boundary
  // turns into a ValueError carrying the whole message.
  if (point >= self.value.points.size() || !j) {
    throw TextError(brq_model::fmt("unknown node {} or point {}", node, point));
  }
  return values::f64(self.value.points[point].state[6 * *j + dof]);
}
constexpr Method kNodeDisp{Sig{"node_disp", u64("point"), i64("node"), str("dof")}, &node_disp,
                           "Displacement component at a node at path point `point`."};

Ref total_cuts(const PyArcTrace& self) { return values::u64(self.value.total_cuts); }
Ref total_iterations(const PyArcTrace& self) { return values::u64(self.value.total_iterations); }

// The `len()` slot is called directly by the interpreter, so errors go through
// call_boundary_status, and -1 stays the result when it fails. The shared access makes the read
// wait for, or refuse, a conflicting exclusive access on the same box.
Py_ssize_t point_count(PyObject* self) {
  Py_ssize_t count = -1;
  call_boundary_status([&] {
    Box<PyArcTrace>& box = unbox<PyArcTrace>(self);
    SharedAccess access(box.flag);
    count = static_cast<Py_ssize_t>(box.value.value.points.size());
  });
  return count;
}

ClassSpec trace_spec() {
  using C = PyArcTrace;
  return {.name = "ArcTrace",
          .doc = "Equilibrium path of an arc-length trace (`brasquel.ArcTrace`); `len()` is the number\n"
                 "of points, point 0 being the unloaded start.",
          .methods = {reader<C, kLambdas>(), reader<C, kNNeg>(), reader<C, kCrossings>(), reader<C, kNodeDisp>()},
          .getters = {property<C, total_cuts>("total_cuts", "Step cuts over the whole trace."),
                      property<C, total_iterations>("total_iterations", "Corrector iterations over the trace.")},
          .slots = {PyType_Slot{Py_sq_length, reinterpret_cast<void*>(&point_count)}}};
}

}  // namespace

ClassDef& arc_trace_class() { return class_def<PyArcTrace, trace_spec>(); }

// Node positions are built from `trace.node_ids` before the trace is moved into the instance.
Ref make_arc_trace(ArcTrace trace) {
  brq_analysis::IdPositions nodes = node_positions(trace.node_ids);
  return make_instance(arc_trace_class(), PyArcTrace{std::move(trace), std::move(nodes)});
}

}  // namespace brasquel
