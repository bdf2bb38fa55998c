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

Ref lambdas(const ArcTrace& self) {
  return values::list_of(self.points, [](const ArcPoint& point) { return values::f64(point.lambda); });
}
constexpr Method kLambdas{Sig{"lambdas"}, &lambdas, "The load factor of every path point."};

Ref n_neg(const ArcTrace& self) {
  return values::list_of(self.points, [](const ArcPoint& point) { return values::u64(point.n_neg); });
}
constexpr Method kNNeg{Sig{"n_neg"}, &n_neg, "The negative-pivot count of every path point."};

Ref crossings(const ArcTrace& self) {
  return values::list_of(self.crossings, [](std::uint64_t i) { return values::u64(i); });
}
constexpr Method kCrossings{Sig{"crossings"}, &crossings,
                            "Point indices i whose negative-pivot count differs from point i - 1."};

Ref node_disp(const ArcTrace& self, std::uint64_t point, std::int64_t node, const std::string& dof_word) {
  const std::size_t dof = brq_model::dof_index(dof_word);
  const std::optional<std::size_t> j = node_position(self.node_ids, node);
  if (point >= self.points.size() || !j) {
    throw TextError(brq_model::fmt("unknown node {} or point {}", node, point));
  }
  return values::f64(self.points[point].state[6 * *j + dof]);
}
constexpr Method kNodeDisp{Sig{"node_disp", u64("point"), i64("node"), str("dof")}, &node_disp,
                           "Displacement component at a node at path point `point`."};

Ref total_cuts(const ArcTrace& self) { return values::u64(self.total_cuts); }
Ref total_iterations(const ArcTrace& self) { return values::u64(self.total_iterations); }

Py_ssize_t point_count(PyObject* self) {
  Py_ssize_t count = -1;
  call_boundary_status([&] {
    Box<ArcTrace>& box = unbox<ArcTrace>(self);
    SharedAccess access(box.flag);
    count = static_cast<Py_ssize_t>(box.value.points.size());
  });
  return count;
}

ClassSpec trace_spec() {
  using C = ArcTrace;
  return {.name = "ArcTrace",
          .doc = "Equilibrium path of an arc-length trace (`brasquel.ArcTrace`); `len()` is the number\n"
                 "of points, point 0 being the unloaded start.",
          .methods = {reader<C, kLambdas>(), reader<C, kNNeg>(), reader<C, kCrossings>(), reader<C, kNodeDisp>()},
          .getters = {property<C, total_cuts>("total_cuts", "Step cuts over the whole trace."),
                      property<C, total_iterations>("total_iterations", "Corrector iterations over the trace.")},
          .slots = {PyType_Slot{Py_sq_length, reinterpret_cast<void*>(&point_count)}}};
}

}  // namespace

ClassDef& arc_trace_class() { return class_def<ArcTrace, trace_spec>(); }

}  // namespace brasquel
