// Registries, carriageways, ambient laws and engine errors seen from the test companion. Objects
// of the public module are reached through their layout, as their class objects belong to the
// other module.
#include "probe_extras.hpp"

#include <cstring>
#include <limits>
#include <string>
#include <variant>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/traffic/traffic_error.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "brq_fiber/ambient/ambient_law_error.hpp"
#include "brq_fiber/engine/fiber_engine_error.hpp"
#include "brq_fiber/hereditary/hereditary_law_error.hpp"
#include "brq_fiber/mesh/mesh_error.hpp"
#include "brq_fiber/section/section_error.hpp"
#include "brq_fire/curves/curve_error.hpp"
#include "brq_fire/thermal/thermal_error.hpp"
#include "brq_io/io_error.hpp"
#include "brq_model/hereditary/hereditary_error.hpp"
#include "brq_py/ambient_law.hpp"
#include "brq_py/carriageway.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/functions.hpp"
#include "brq_py/model.hpp"
#include "probe_layout.hpp"

namespace probe {

namespace {

using namespace brasquel;

// f and i create new Python numbers through checked. b borrows the True or False singleton rather
// than creating an object.
Ref f(double v) { return checked(PyFloat_FromDouble(v)); }
Ref i(long long v) { return checked(PyLong_FromLongLong(v)); }
Ref b(bool v) { return Ref::borrow(v ? Py_True : Py_False); }

// PyTuple_SET_ITEM steals a reference while each Ref in the list keeps its own. Each item is
// therefore INCREF'd first, so the tuple and the Ref each hold one. Without it, destroying the
// initializer list would release the tuple's reference.
Ref tuple(std::initializer_list<Ref> items) {
  Ref t = checked(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
  Py_ssize_t k = 0;
  for (const Ref& item : items) {
    PyObject* raw = item.get();
    Py_INCREF(raw);
    PyTuple_SET_ITEM(t.get(), k++, raw);
  }
  return t;
}

// PyList_Append does not steal, so the item Ref releases its own reference when it goes out of
// scope. A failed append throws PyErrorSet with the Python error left set.
void append(const Ref& list, Ref item) {
  if (PyList_Append(list.get(), item.get()) < 0) throw PyErrorSet{};
}

// The first element is the variant's alternative index. Only Bilinear adds e and fy, so a Bilinear
// law gives (index, e, fy) and any other law gives (index,).
Ref law_record(const brq_fiber::ambient::AmbientLaw& law) {
  if (const auto* bl = std::get_if<brq_fiber::ambient::Bilinear>(&law)) {
    return tuple({i(static_cast<long long>(law.index())), f(bl->e), f(bl->fy)});
  }
  return tuple({i(static_cast<long long>(law.index()))});
}

// --- model registries --------------------------------------------------------------------------

Ref model_registries(PyObject* model) {
  // Reads the payload of a Model object of the public module by its layout, checked against the
  // type name "Model".
  const PyModel& m = payload_of<PyModel>(model, "Model");
  Ref springs = checked(PyList_New(0));
  for (const brq_model::SoilSpring& s : m.soil_springs) {
    append(springs, tuple({i(s.node), i(s.dof), f(s.f_lo), f(s.f_hi)}));
  }
  Ref caps = checked(PyList_New(0));
  for (const brq_model::BarSoilCap& c : m.soil_caps) {
    // The axis enum goes out as its integer value, and pos and neg as Python booleans.
    append(caps, tuple({i(c.bar), f(c.p_lim), i(static_cast<int>(c.axis)), b(c.pos), b(c.neg)}));
  }
  Ref fibers = checked(PyList_New(0));
  for (const brq_fiber::matnl::FiberBarSpec& spec : m.fiber_bars) {
    Ref fs = checked(PyList_New(0));
    for (const brq_fiber::Fiber& fb : spec.fibers) {
      // law_index points into this spec's laws list, which is built next in the same order.
      append(fs, tuple({f(fb.y), f(fb.z), f(fb.area), i(static_cast<long long>(fb.law_index))}));
    }
    Ref laws = checked(PyList_New(0));
    for (const auto& law : spec.laws) append(laws, law_record(law));
    Ref rule;
    // A rule that is not GaussLobatto is read as Concentrated. std::get throws if the variant
    // holds anything else.
    if (const auto* gl = std::get_if<brq_fiber::GaussLobatto>(&spec.rule)) {
      rule = tuple({checked(PyUnicode_FromString("GaussLobatto")), i(static_cast<long long>(gl->points))});
    } else {
      const auto& c = std::get<brq_fiber::Concentrated>(spec.rule);
      rule = tuple({checked(PyUnicode_FromString("Concentrated")), f(c.xi), f(c.hinge_length)});
    }
    append(fibers, tuple({i(spec.bar), std::move(fs), std::move(laws), std::move(rule)}));
  }
  Ref soil = checked(PyList_New(0));
  for (const brq_model::Bar& bar : m.model.bars) {
    // A bar with no soil of its own gives None in that slot, but its soil zones are still listed,
    // possibly empty.
    Ref own = bar.soil ? tuple({f(bar.soil->kfx), f(bar.soil->kfy), f(bar.soil->kfz), f(bar.soil->kmx)})
                       : none();
    Ref zones = checked(PyList_New(0));
    for (const brq_model::SoilZone& z : bar.soil_zones) {
      append(zones, tuple({f(z.soil.kfx), f(z.soil.kfy), f(z.soil.kfz), f(z.soil.kmx), f(z.x_end)}));
    }
    append(soil, tuple({i(bar.id), std::move(own), std::move(zones)}));
  }
  // PyDict_SetItemString does not steal, so each list's Ref keeps its reference. The temporary
  // from i(...) on the last entry lives until the end of its statement.
  Ref d = checked(PyDict_New());
  PyDict_SetItemString(d.get(), "soil_springs", springs.get());
  PyDict_SetItemString(d.get(), "soil_caps", caps.get());
  PyDict_SetItemString(d.get(), "fiber_bars", fibers.get());
  PyDict_SetItemString(d.get(), "bar_soil", soil.get());
  PyDict_SetItemString(d.get(), "next_cable_element", i(m.next.cable_element).get());
  return d;
}

// --- carriageways and laws ---------------------------------------------------------------------

Ref carriageway_record(PyObject* object) {
  // The record is (bars, lanes, chargeable_width, bridge_class), with bridge_class given as its
  // integer value and each lane as (index, width, centre).
  const auto& cw = payload_of<PyCarriageway>(object, "Carriageway").carriageway;
  Ref bars = checked(PyList_New(0));
  for (std::uint64_t bar : cw.bars) append(bars, checked(PyLong_FromUnsignedLongLong(bar)));
  Ref lanes = checked(PyList_New(0));
  for (const auto& lane : cw.lanes) {
    append(lanes, tuple({i(static_cast<long long>(lane.index)), f(lane.width), f(lane.centre)}));
  }
  return tuple({std::move(bars), std::move(lanes), f(cw.chargeable_width),
                i(static_cast<int>(cw.bridge_class))});
}

// Builds an instance of the public module's AmbientLaw class from its type object.
Ref make_ambient_law(PyObject* cls, double fy) {
  // The class object belongs to the other module, so the only layout check is that its basic size
  // equals that of Box<PyAmbientLaw>.
  if (!PyType_Check(cls)) convert::type_error(cls, "type");
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  if (type->tp_basicsize != static_cast<Py_ssize_t>(sizeof(Box<PyAmbientLaw>))) {
    convert::type_error(cls, "AmbientLaw");
  }
  // tp_alloc gives raw object memory, so the flag and then the value are constructed in place with
  // placement new before the object is returned.
  Ref object = checked(type->tp_alloc(type, 0));
  auto* box = reinterpret_cast<Box<PyAmbientLaw>*>(object.get());
  new (&box->flag) AccessFlag();
  // The law is always Bilinear, with e fixed at 2.0e11, the given fy and an empty third field.
  new (&box->value) PyAmbientLaw{brq_fiber::ambient::Bilinear{2.0e11, fy, std::nullopt}};
  return object;
}

// --- engine errors -----------------------------------------------------------------------------

Ref engine_error(const std::string& kind, const std::string& text) {
  namespace sf = brq_fiber::steel_fire;
  // The AnalysisError is thrown and caught here, so verr receives it inside a catch handler. Every
  // other kind is passed straight to its converter.
  if (kind == "analysis") {
    try {
      throw brq_analysis::AnalysisError(brq_analysis::AnalysisError::Model(text));
    } catch (const brq_analysis::AnalysisError& e) { throw verr(e); }
  }
  // Each kind builds one engine error and routes it through one converter: verr, wind_err, rc_err,
  // cable_err or fiber_err. "wind" and "wind_verr" send the same WindError through two different
  // converters.
  if (kind == "fiber_engine") throw verr(brq_fiber::engine::FiberEngineError(text));
  if (kind == "section") throw verr(brq_fiber::section::SectionError(text));
  if (kind == "hereditary_law") throw verr(brq_fiber::hereditary::HereditaryLawError(text));
  if (kind == "hereditary") throw verr(brq_model::hereditary::HereditaryError::bad_grid(text));
  if (kind == "io") throw verr(brq_io::IoError::read(text));
  if (kind == "wind") throw wind_err(brq_analysis::wind::WindError(text));
  if (kind == "wind_verr") throw verr(brq_analysis::wind::WindError(text));
  if (kind == "rc") throw rc_err(brq_rc::RcError(text));
  if (kind == "cable") throw cable_err(brq_cable::CableError::non_finite(text));
  if (kind == "mesh") throw fiber_err(brq_fiber::mesh::MeshError(text));
  if (kind == "ambient") throw fiber_err(brq_fiber::ambient::AmbientLawError(text));
  if (kind == "curve") throw fiber_err(brq_fire::curves::CurveError(text));
  if (kind == "thermal") throw fiber_err(brq_fire::thermal::ThermalError(text));
  if (kind == "steel_not_finite") throw fiber_err(sf::SteelFireError{sf::SteelFireError::Kind::NotFinite, text, 0.0});
  if (kind == "steel_not_positive") throw fiber_err(sf::SteelFireError{sf::SteelFireError::Kind::NotPositive, text, 0.0});
  // The text is parsed with std::stod as the beta value and the message is left empty. Non-numeric
  // text makes std::stod throw before any SteelFireError is built.
  if (kind == "steel_beta") throw fiber_err(sf::SteelFireError{sf::SteelFireError::Kind::PrestressingBeta, "", std::stod(text)});
  // Kinds are compared exactly and case-sensitively; anything unmatched ends here as
  // std::invalid_argument.
  throw std::invalid_argument("unknown error kind");
}

// The object arguments take any Python object; the layout checks happen inside each function.
constexpr Method kModelRegistries{Sig{"model_registries", object("model")}, &model_registries};
constexpr Method kCarriagewayRecord{Sig{"carriageway_record", object("cw")}, &carriageway_record};
constexpr Method kMakeAmbientLaw{Sig{"make_ambient_law", object("cls"), f64("fy")},
                                 &make_ambient_law};
constexpr Method kEngineError{Sig{"engine_error", str("kind"), str("text")}, &engine_error};

}  // namespace

// Exports for the companion module's method table, one per Method constant above.
PyMethodDef model_registries_def() { return function<kModelRegistries>(); }
PyMethodDef carriageway_record_def() { return function<kCarriagewayRecord>(); }
PyMethodDef make_ambient_law_def() { return function<kMakeAmbientLaw>(); }
PyMethodDef engine_error_def() { return function<kEngineError>(); }

}  // namespace probe
