// The events of a Timeline as plain Python values, and the staging run timed without the binding.
// Objects of the public module are reached through their layout (see probe_layout.hpp).
#include "probe_staging.hpp"

#include <chrono>
#include <string>
#include <variant>

#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_py/functions.hpp"
#include "brq_py/model.hpp"
#include "probe_bench.hpp"
#include "probe_layout.hpp"
#include "brq_py/staging.hpp"

namespace probe {

namespace {

using namespace brasquel;
namespace ph = brq_analysis::phasing;
namespace ev = brq_analysis::phasing::event;

// Python values of the payload fields.
Ref py(double v) { return checked(PyFloat_FromDouble(v)); }
// One overload per payload field type. Small unsigned bytes use the long constructor, and bools
// borrow the interpreter's singletons.
Ref py(std::int64_t v) { return checked(PyLong_FromLongLong(v)); }
Ref py(std::uint8_t v) { return checked(PyLong_FromLong(v)); }
Ref py(bool v) { return Ref::borrow(v ? Py_True : Py_False); }
Ref py(const std::string& v) {
  return checked(PyUnicode_FromStringAndSize(v.data(), static_cast<Py_ssize_t>(v.size())));
}
// Declared ahead so the container templates and `tup` can reach each other, whatever the nesting
// of the field types.
Ref py(const brq_model::Load& load);
Ref py(const ph::Tendon& t);
Ref py(const brq_model::prestress::PretensionBond& b);
Ref py(const ph::TendonLosses& l);
Ref py(const ph::TendonWithLosses& t);
Ref py(const ph::TensionOrder& o);
Ref py(const brq_model::Support& s);
// Enums are given as their integer value.
template <typename E>
  requires std::is_enum_v<E>
Ref py(E v) {
  return checked(PyLong_FromLong(static_cast<long>(v)));
}
// An absent optional of any field type becomes None.
template <typename T>
Ref py(const std::optional<T>& v) {
  return v ? py(*v) : none();
}
template <typename T>
Ref py(const std::vector<T>& items);
template <typename Range>
Ref py_list(const Range& items);
// Fixed-size arrays become lists, like vectors.
template <typename T, std::size_t N>
Ref py(const std::array<T, N>& items) {
  return py_list(items);
}
// Builds a tuple whose length equals the number of arguments. The fold fills slots left to right
// through `k++`: `tup(1, 2.0)` gives (1, 2.0). PyTuple_SET_ITEM steals the reference, hence
// `release()`.
template <typename... V>
Ref tup(const V&... values) {
  Ref t = checked(PyTuple_New(static_cast<Py_ssize_t>(sizeof...(V))));
  Py_ssize_t k = 0;
  ((PyTuple_SET_ITEM(t.get(), k++, py(values).release())), ...);
  return t;
}

// A load becomes (variant index, fields...) for the four alternatives listed. Every other
// alternative gives just (index,).
Ref py(const brq_model::Load& load) {
  namespace L = brq_model::load;
  const std::int64_t kind = static_cast<std::int64_t>(load.index());
  if (const auto* l = std::get_if<L::NodalForce>(&load)) return tup(kind, l->node, l->values);
  if (const auto* l = std::get_if<L::BarUniform>(&load)) return tup(kind, l->bar, l->frame, l->w);
  if (const auto* l = std::get_if<L::SelfWeight>(&load)) return tup(kind, l->gravity);
  if (const auto* l = std::get_if<L::BarConcentrated>(&load)) return tup(kind, l->bar, l->frame, l->at, l->force);
  return tup(kind);
}
Ref py(const ph::Tendon& t) { return tup(t.bar, t.e_start, t.e_mid, t.e_end, t.force); }
// Only the Bilineaire form supplies lg1 and alpha; other forms give 0.0 for both. The leading form
// index tells the cases apart.
Ref py(const brq_model::prestress::PretensionBond& b) {
  double lg1 = 0.0, alpha = 0.0;
  if (const auto* bi = std::get_if<brq_model::prestress::BondLaw::Bilineaire>(&b.law.form)) {
    lg1 = bi->lg1;
    alpha = bi->alpha;
  }
  return tup(static_cast<std::int64_t>(b.law.form.index()), lg1, alpha, b.l_bt, b.state, b.origin_transfer,
             b.origin_offset, b.extremity_transfer, b.extremity_offset);
}
Ref py(const ph::TendonLosses& l) {
  return tup(l.p0, l.mu, l.alpha, l.k, l.s, l.delta, l.ep, l.ap, l.relaxation, l.sigma_pi, l.fpk, l.bonded,
             l.pretension);
}
Ref py(const ph::TendonWithLosses& t) { return tup(t.tendon, t.losses); }
Ref py(const ph::TensionOrder& o) { return tup(o.cable, o.kind, o.end, o.value); }
// The support's kind is given as its variant index, not as its contents.
Ref py(const brq_model::Support& s) {
  return tup(s.node, s.blocked, static_cast<std::int64_t>(s.kind.index()), s.rot_alpha);
}
template <typename Range>
Ref py_list(const Range& items) {
  Ref list = checked(PyList_New(0));
  for (const auto& item : items)
    if (PyList_Append(list.get(), py(item).get()) < 0) throw PyErrorSet{};
  return list;
}
template <typename T>
Ref py(const std::vector<T>& items) {
  return py_list(items);
}

// A visitor with one overload per event alternative, each returning that event's fields as a
// tuple. `std::visit` fails to compile if an alternative has no overload here.
struct Payload {
  Ref operator()(const ev::Activate& e) const { return tup(e.bars, e.supports); }
  Ref operator()(const ev::Deactivate& e) const { return tup(e.bars, e.supports); }
  Ref operator()(const ev::Charg& e) const { return tup(e.loads); }
  Ref operator()(const ev::Prestress& e) const { return tup(e.tendons); }
  Ref operator()(const ev::PrestressLosses& e) const { return tup(e.tendons); }
  Ref operator()(const ev::PrestressLossRatio& e) const { return tup(e.bars, e.ratio); }
  Ref operator()(const ev::Detension& e) const { return tup(e.bars); }
  Ref operator()(const ev::Grout& e) const { return tup(e.bars); }
  Ref operator()(const ev::ReleaseBench& e) const { return tup(e.bars); }
  Ref operator()(const ev::Date& e) const { return tup(e.t); }
  Ref operator()(const ev::Etat& e) const { return tup(e.label); }
  Ref operator()(const ev::Sauver& e) const { return tup(e.label); }
  Ref operator()(const ev::Jack& e) const { return tup(e.node, e.dof, e.value, e.mode); }
  Ref operator()(const ev::JackToZero& e) const { return tup(e.node, e.reaction_dof); }
  Ref operator()(const ev::ReplaceSupport& e) const { return tup(e.support); }
  Ref operator()(const ev::PlaceHinge& e) const { return tup(e.bar, e.end, e.ry, e.rz); }
  Ref operator()(const ev::CloseHinge& e) const { return tup(e.bar, e.end); }
  Ref operator()(const ev::ReplaceHinge& e) const { return tup(e.bar, e.end, e.ry, e.rz); }
  Ref operator()(const ev::ActivatePlaced& e) const { return tup(e.bars, e.supports, e.mode, e.rule, e.carrier); }
  Ref operator()(const ev::ModifySection& e) const { return tup(e.bar, e.section); }
  Ref operator()(const ev::ActivateCables& e) const { return tup(e.cables); }
  Ref operator()(const ev::TensionCables& e) const { return tup(e.orders); }
  Ref operator()(const ev::CableThermal& e) const { return tup(e.cables, e.dt, e.alpha); }
  Ref operator()(const ev::SetRegime& e) const { return tup(e.regime); }
};

// Each event becomes (variant index, event name, payload tuple), in timeline order.
Ref timeline_events(PyObject* object) {
  const PyTimeline& timeline = payload_of<PyTimeline>(object, "Timeline");
  Ref list = checked(PyList_New(0));
  for (const ph::PhaseEvent& event : timeline.events) {
    // The fixed 3-tuple is filled slot by slot; each slot takes over the reference released into
    // it.
    Ref item = checked(PyTuple_New(3));
    PyTuple_SET_ITEM(item.get(), 0, py(static_cast<std::int64_t>(event.index())).release());
    PyTuple_SET_ITEM(item.get(), 1, py(std::string(ph::event_name(event))).release());
    PyTuple_SET_ITEM(item.get(), 2, std::visit(Payload{}, event).release());
    if (PyList_Append(list.get(), item.get()) < 0) throw PyErrorSet{};
  }
  return list;
}
constexpr Method kTimelineEvents{Sig{"timeline_events", object("timeline")}, &timeline_events};

// The arguments are read through their layouts, and only `solve_phasage_with_kernel` with a
// OneShotKernel is timed on the steady clock. The seconds are returned and the result is
// discarded.
Ref phasage_engine_time(PyObject* model, PyObject* concrete, double t0, PyObject* timeline) {
  const brq_model::Model& record = payload_of<PyModel>(model, "Model").model;
  const auto& law = payload_of<brq_model::creep::TimeDependentConcrete>(concrete, "Concrete");
  const PyTimeline& line = payload_of<PyTimeline>(timeline, "Timeline");
  // The clock starts after the argument reads, so the type checks are not part of the measured
  // time.
  const auto start = std::chrono::steady_clock::now();
  const ph::PhasageResult result = ph::solve_phasage_with_kernel(record, law, ph::OneShotKernel{}, line.events, t0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return checked(PyFloat_FromDouble(seconds));
}
// The benchmark bridge (without girder offsets and releases) written into a public `Model`, so
// that the public classes (`Concrete`, `Timeline`) can run on it.
Ref load_bench_bridge(PyObject* model, double target_dofs) {
  // Replaces the whole model held by the instance; the object itself stays the same.
  payload_of<PyModel>(model, "Model").model = bridge_record(target_dofs, false);
  return none();
}
constexpr Method kLoadBenchBridge{Sig{"load_bench_bridge", object("model"), f64("target_dofs")},
                                  &load_bench_bridge};

constexpr Method kPhasageEngineTime{
    Sig{"phasage_engine_time", object("model"), object("concrete"), f64("t0"), object("timeline")},
    &phasage_engine_time};

}  // namespace

// Each definition is built when called, for the companion module's method table.
PyMethodDef timeline_events_def() { return function<kTimelineEvents>(); }
PyMethodDef phasage_engine_time_def() { return function<kPhasageEngineTime>(); }
PyMethodDef load_bench_bridge_def() { return function<kLoadBenchBridge>(); }

}  // namespace probe
