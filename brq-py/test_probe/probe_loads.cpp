// Load records as dicts named after the record's fields.
#include "probe_loads.hpp"

#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "brq_py/errors.hpp"

namespace probe {

namespace {

using brasquel::checked;
using brasquel::Ref;
namespace load = brq_model::load;

// Each helper wraps one C++ value as a new Python object and passes it through `checked` before it
// goes into a dict or list.
Ref f(double v) { return checked(PyFloat_FromDouble(v)); }
Ref i(long long v) { return checked(PyLong_FromLongLong(v)); }
Ref s(const std::string& v) { return checked(PyUnicode_FromString(v.c_str())); }

// Builds one float per element, in array order: for example {1.0, 2.0, 3.0} gives [1.0, 2.0, 3.0].
// A failed append throws PyErrorSet with the Python error left set.
template <std::size_t N>
Ref arr(const std::array<double, N>& values) {
  Ref list = checked(PyList_New(0));
  for (double v : values) {
    Ref item = f(v);
    if (PyList_Append(list.get(), item.get()) < 0) throw brasquel::PyErrorSet{};
  }
  return list;
}

// Absent entries become None rather than being skipped, so each list keeps every position of the
// six-slot value: {1.0, absent, ...} gives [1.0, None, ...].
Ref opt_arr(const brq_model::OptF6& values) {
  Ref list = checked(PyList_New(0));
  for (const std::optional<double>& v : values) {
    Ref item = v ? f(*v) : brasquel::none();
    if (PyList_Append(list.get(), item.get()) < 0) throw brasquel::PyErrorSet{};
  }
  return list;
}

// The switch returns for each of the three named frames; the "?" after it covers any other value
// the enum might hold.
const char* frame_name(brq_model::LoadFrame frame) {
  switch (frame) {
    case brq_model::LoadFrame::Global: return "Global";
    case brq_model::LoadFrame::Local: return "Local";
    case brq_model::LoadFrame::Projected: return "Projected";
  }
  return "?";
}

// Dict builder whose first key is always "kind". `set` returns the builder so calls chain, and
// `take` moves the dict out, leaving the builder without a dict.
class Fields {
 public:
  explicit Fields(const char* kind) : dict_(checked(PyDict_New())) { set("kind", s(kind)); }
  Fields& set(const char* key, Ref value) {
    if (PyDict_SetItemString(dict_.get(), key, value.get()) < 0) throw brasquel::PyErrorSet{};
    return *this;
  }
  Ref take() { return std::move(dict_); }

 private:
  Ref dict_;
};

// The "kind" text comes from `load_kind_name`, then the fields of the held alternative are added
// by name. An alternative that matches none of the branches below yields a dict with "kind" only.
Ref load_record(const brq_model::Load& record) {
  Fields d(brq_model::load_kind_name(record));
  std::visit(
      [&](const auto& l) {
        using T = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<T, load::NodalForce>) {
          d.set("node", i(l.node)).set("values", arr(l.values));
        } else if constexpr (std::is_same_v<T, load::BarUniform>) {
          d.set("bar", i(l.bar)).set("frame", s(frame_name(l.frame))).set("w", arr(l.w));
        } else if constexpr (std::is_same_v<T, load::BarLinear>) {
          d.set("bar", i(l.bar)).set("frame", s(frame_name(l.frame))).set("w1", arr(l.w1))
              .set("w2", arr(l.w2)).set("x1", f(l.x1)).set("x2", f(l.x2));
        } else if constexpr (std::is_same_v<T, load::BarParabolic>) {
          d.set("bar", i(l.bar)).set("frame", s(frame_name(l.frame))).set("w0", arr(l.w0))
              .set("wmid", arr(l.wmid)).set("w1", arr(l.w1));
        } else if constexpr (std::is_same_v<T, load::ImposedStrain>) {
          d.set("bar", i(l.bar)).set("eps_x", f(l.eps_x)).set("kappa_x", f(l.kappa_x))
              .set("kappa_y", f(l.kappa_y)).set("kappa_z", f(l.kappa_z));
        } else if constexpr (std::is_same_v<T, load::ImposedStrainLinear>) {
          d.set("bar", i(l.bar)).set("x1", f(l.x1)).set("x2", f(l.x2)).set("e1", arr(l.e1))
              .set("e2", arr(l.e2));
        } else if constexpr (std::is_same_v<T, load::ImposedStrainParabolic>) {
          d.set("bar", i(l.bar)).set("e0", arr(l.e0)).set("emid", arr(l.emid)).set("e1", arr(l.e1));
        } else if constexpr (std::is_same_v<T, load::Dislocation>) {
          d.set("bar", i(l.bar)).set("at", f(l.at)).set("jump", arr(l.jump));
        } else if constexpr (std::is_same_v<T, load::ShearDislocation>) {
          d.set("bar", i(l.bar)).set("at", f(l.at)).set("vy", f(l.vy)).set("vz", f(l.vz));
        } else if constexpr (std::is_same_v<T, load::SupportDisp>) {
          d.set("node", i(l.node)).set("disp", opt_arr(l.disp));
        } else if constexpr (std::is_same_v<T, load::Thermal>) {
          d.set("bar", i(l.bar)).set("dt", f(l.dt)).set("gy", f(l.gy)).set("gz", f(l.gz));
        } else if constexpr (std::is_same_v<T, load::SelfWeight>) {
          d.set("gravity", arr(l.gravity));
        } else if constexpr (std::is_same_v<T, load::BarConcentrated>) {
          d.set("bar", i(l.bar)).set("frame", s(frame_name(l.frame))).set("at", f(l.at))
              .set("force", arr(l.force));
        }
      },
      record);
  return d.take();
}

}  // namespace

// One dict per load case, in model order, each holding its loads in the order the case lists them.
Ref load_cases_record(const brq_model::Model& model) {
  Ref cases = checked(PyList_New(0));
  for (const brq_model::LoadCase& lc : model.load_cases) {
    Ref loads = checked(PyList_New(0));
    for (const brq_model::Load& l : lc.loads) {
      Ref item = load_record(l);
      if (PyList_Append(loads.get(), item.get()) < 0) throw brasquel::PyErrorSet{};
    }
    Fields d("LoadCase");
    // A case without a name gets None for "name" rather than leaving the key out.
    d.set("id", i(lc.id)).set("name", lc.name ? s(*lc.name) : brasquel::none()).set("loads", std::move(loads));
    Ref item = d.take();
    // `Fields` always writes "kind". Removing it here leaves a case dict with only "id", "name"
    // and "loads", the shape the header shows.
    PyDict_DelItemString(item.get(), "kind");
    if (PyList_Append(cases.get(), item.get()) < 0) throw brasquel::PyErrorSet{};
  }
  return cases;
}

}  // namespace probe
