// The `LoadCase` handle and `Model.load_case`.
//
// Load methods take shared access to the handle, convert every argument, and only then take the
// model's exclusive access in the faulting form: the model is never held while Python code runs
// in a conversion hook, and a failed conversion writes nothing.
#include "brq_py/load_case.hpp"

#include <string>
#include <utility>
#include <vector>

#include "brq_py/prestress.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

using brq_model::LoadFrame;
namespace load = brq_model::load;

ModelBox& model_box(const PyLoadCase& handle) { return unbox<PyModel>(handle.model.get()); }

// Appends `loads` to the handle's case under the model's exclusive access (faulting form).
void append_loads(const PyLoadCase& handle, std::vector<brq_model::Load> loads) {
  ModelBox& box = model_box(handle);
  ExclusiveAccess access(box.flag, OnConflict::Fault);
  std::vector<brq_model::LoadCase>& cases = box.value.model.load_cases;
  if (handle.index >= cases.size()) throw InternalFault("load case handle outside the case list");
  std::vector<brq_model::Load>& target = cases[handle.index].loads;
  for (brq_model::Load& l : loads) target.push_back(std::move(l));
}

void append_load(const PyLoadCase& handle, brq_model::Load load) {
  std::vector<brq_model::Load> loads;
  loads.push_back(std::move(load));
  append_loads(handle, std::move(loads));
}

// `projected` wins over `local`.
LoadFrame frame_of(bool local, bool projected) {
  if (projected) return LoadFrame::Projected;
  return local ? LoadFrame::Local : LoadFrame::Global;
}

using Handle = Box<PyLoadCase>;

// --- loads -------------------------------------------------------------------------------------

constexpr Signature kNodalForce{"nodal_force",
                                {req("node"), opt("fx", "0.0"), opt("fy", "0.0"), opt("fz", "0.0"),
                                 opt("mx", "0.0"), opt("my", "0.0"), opt("mz", "0.0")}};
Ref nodal_force(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::NodalForce record;
  record.node = a.i64(0);
  for (std::size_t c = 0; c < 6; ++c) record.values[c] = a.f64_or(1 + c, 0.0);
  append_load(self.value, record);
  return none();
}

constexpr Signature kBarUniform{"bar_uniform",
                                {req("bar"), opt("wx", "0.0"), opt("wy", "0.0"), opt("wz", "0.0"),
                                 opt("local", "False"), opt("projected", "False")}};
Ref bar_uniform(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::BarUniform record;
  record.bar = a.i64(0);
  for (std::size_t c = 0; c < 3; ++c) record.w[c] = a.f64_or(1 + c, 0.0);
  const bool local = a.bool_or(4, false);
  const bool projected = a.bool_or(5, false);
  record.frame = frame_of(local, projected);
  append_load(self.value, record);
  return none();
}

constexpr Signature kThermal{"thermal",
                             {req("bar"), opt("dt", "0.0"), opt("gy", "0.0"), opt("gz", "0.0")}};
Ref thermal(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::Thermal record;
  record.bar = a.i64(0);
  record.dt = a.f64_or(1, 0.0);
  record.gy = a.f64_or(2, 0.0);
  record.gz = a.f64_or(3, 0.0);
  append_load(self.value, record);
  return none();
}

constexpr Signature kAddTendonLoads{"add_tendon_loads", {req("tendon"), req("length")}};
Ref add_tendon_loads(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  const Borrowed<PyTendon> tendon = a.with_note(
      0, [](PyObject* o) { return borrow_instance<PyTendon>(o, tendon_class()); });
  const double length = a.f64(1);
  // The balancing load only: no anchor axial force, end moments or anchor kicks.
  load::BarUniform record;
  record.bar = tendon->bar;
  record.frame = LoadFrame::Local;
  record.w = {0.0, tendon->balancing_udl(length), 0.0};
  append_load(self.value, record);
  return none();
}

constexpr Signature kAddCableTraceLoads{"add_cable_trace_loads", {req("trace"), req("length")}};
Ref add_cable_trace_loads(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  const Borrowed<PyCableTrace> trace = a.with_note(
      0, [](PyObject* o) { return borrow_instance<PyCableTrace>(o, cable_trace_class()); });
  const double length = a.f64(1);
  // Deviation forces sit at the vertices' own abscissae x / length, x measured from the bar's
  // origin: a trace that starts inside the bar keeps its forces where they act.
  append_loads(self.value, trace->trace.equivalent_loads(length));
  return none();
}

constexpr Signature kSelfWeight{"self_weight",
                                {opt("gx", "0.0"), opt("gy", "0.0"), opt("gz", "...")}};
Ref self_weight(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::SelfWeight record;
  record.gravity = {a.f64_or(0, 0.0), a.f64_or(1, 0.0), a.f64_or(2, -9.81)};
  append_load(self.value, record);
  return none();
}

constexpr Signature kBarConcentrated{
    "bar_concentrated",
    {req("bar"), req("at"), opt("fx", "0.0"), opt("fy", "0.0"), opt("fz", "0.0"),
     opt("local", "False"), opt("projected", "False")}};
Ref bar_concentrated(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::BarConcentrated record;
  record.bar = a.i64(0);
  record.at = a.f64(1);
  for (std::size_t c = 0; c < 3; ++c) record.force[c] = a.f64_or(2 + c, 0.0);
  const bool local = a.bool_or(5, false);
  const bool projected = a.bool_or(6, false);
  record.frame = frame_of(local, projected);
  append_load(self.value, record);
  return none();
}

constexpr Signature kBarLinear{
    "bar_linear",
    {req("bar"), opt("wx1", "0.0"), opt("wy1", "0.0"), opt("wz1", "0.0"), opt("wx2", "0.0"),
     opt("wy2", "0.0"), opt("wz2", "0.0"), opt("local", "False"), opt("projected", "False"),
     opt("x1", "0.0"), opt("x2", "1.0")}};
Ref bar_linear(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::BarLinear record;
  record.bar = a.i64(0);
  for (std::size_t c = 0; c < 3; ++c) record.w1[c] = a.f64_or(1 + c, 0.0);
  for (std::size_t c = 0; c < 3; ++c) record.w2[c] = a.f64_or(4 + c, 0.0);
  const bool local = a.bool_or(7, false);
  const bool projected = a.bool_or(8, false);
  record.frame = frame_of(local, projected);
  record.x1 = a.f64_or(9, 0.0);
  record.x2 = a.f64_or(10, 1.0);
  append_load(self.value, record);
  return none();
}

constexpr Signature kBarParabolic{
    "bar_parabolic",
    {req("bar"), opt("wx0", "0.0"), opt("wy0", "0.0"), opt("wz0", "0.0"), opt("wxm", "0.0"),
     opt("wym", "0.0"), opt("wzm", "0.0"), opt("wx1", "0.0"), opt("wy1", "0.0"), opt("wz1", "0.0"),
     opt("local", "False"), opt("projected", "False")}};
Ref bar_parabolic(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::BarParabolic record;
  record.bar = a.i64(0);
  for (std::size_t c = 0; c < 3; ++c) record.w0[c] = a.f64_or(1 + c, 0.0);
  for (std::size_t c = 0; c < 3; ++c) record.wmid[c] = a.f64_or(4 + c, 0.0);
  for (std::size_t c = 0; c < 3; ++c) record.w1[c] = a.f64_or(7 + c, 0.0);
  const bool local = a.bool_or(10, false);
  const bool projected = a.bool_or(11, false);
  record.frame = frame_of(local, projected);
  append_load(self.value, record);
  return none();
}

constexpr Signature kImposedStrain{"imposed_strain",
                                   {req("bar"), opt("eps_x", "0.0"), opt("kappa_x", "0.0"),
                                    opt("kappa_y", "0.0"), opt("kappa_z", "0.0")}};
Ref imposed_strain(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::ImposedStrain record;
  record.bar = a.i64(0);
  record.eps_x = a.f64_or(1, 0.0);
  record.kappa_x = a.f64_or(2, 0.0);
  record.kappa_y = a.f64_or(3, 0.0);
  record.kappa_z = a.f64_or(4, 0.0);
  append_load(self.value, record);
  return none();
}

constexpr Signature kImposedStrainLinear{
    "imposed_strain_linear", {req("bar"), req("x1"), req("x2"), req("e1"), req("e2")}};
Ref imposed_strain_linear(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::ImposedStrainLinear record;
  record.bar = a.i64(0);
  record.x1 = a.f64(1);
  record.x2 = a.f64(2);
  record.e1 = a.f64_array<4>(3);
  record.e2 = a.f64_array<4>(4);
  append_load(self.value, record);
  return none();
}

constexpr Signature kImposedStrainParabolic{"imposed_strain_parabolic",
                                            {req("bar"), req("e0"), req("emid"), req("e1")}};
Ref imposed_strain_parabolic(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::ImposedStrainParabolic record;
  record.bar = a.i64(0);
  record.e0 = a.f64_array<4>(1);
  record.emid = a.f64_array<4>(2);
  record.e1 = a.f64_array<4>(3);
  append_load(self.value, record);
  return none();
}

constexpr Signature kDislocation{"dislocation", {req("bar"), req("at"), req("jump")}};
Ref dislocation(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::Dislocation record;
  record.bar = a.i64(0);
  record.at = a.f64(1);
  record.jump = a.f64_array<4>(2);
  append_load(self.value, record);
  return none();
}

constexpr Signature kShearDislocation{"shear_dislocation",
                                      {req("bar"), req("at"), opt("vy", "0.0"), opt("vz", "0.0")}};
Ref shear_dislocation(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::ShearDislocation record;
  record.bar = a.i64(0);
  record.at = a.f64(1);
  record.vy = a.f64_or(2, 0.0);
  record.vz = a.f64_or(3, 0.0);
  append_load(self.value, record);
  return none();
}

constexpr Signature kSupportDisp{"support_disp",
                                 {req("node"), opt("dx", "None"), opt("dy", "None"),
                                  opt("dz", "None"), opt("rx", "None"), opt("ry", "None"),
                                  opt("rz", "None")}};
Ref support_disp(Handle& self, const Args& a) {
  SharedAccess access(self.flag);
  load::SupportDisp record;
  record.node = a.i64(0);
  for (std::size_t c = 0; c < 6; ++c) record.disp[c] = a.opt_f64(1 + c);
  append_load(self.value, record);
  return none();
}

// --- the id getter and the class ---------------------------------------------------------------

Ref case_id(const PyLoadCase& handle) {
  ModelBox& box = model_box(handle);
  SharedAccess access(box.flag, OnConflict::Fault);
  const std::vector<brq_model::LoadCase>& cases = box.value.model.load_cases;
  if (handle.index >= cases.size()) throw InternalFault("load case handle outside the case list");
  return checked(PyLong_FromLongLong(cases[handle.index].id));
}

PyGetSetDef* load_case_getters() {
  static PyGetSetDef table[] = {
      property<PyLoadCase, case_id>(
          "id",
          "The user id of this load case: the id by which reglage unknowns of the \"case\" kind\n"
          "and phasing events refer to it."),
      PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  return table;
}

PyMethodDef* load_case_methods() {
  static PyMethodDef table[] = {
      method<PyLoadCase, nodal_force, kNodalForce>(
          "Add a nodal force/moment (global frame) to this case."),
      method<PyLoadCase, bar_uniform, kBarUniform>(
          "Add a uniformly-distributed load (force per unit length) on a bar. `local` \u21d2 local bar frame;\n"
          "`projected` \u21d2 `PRO` projected global density (resultant = density \u00d7 projected length)."),
      method<PyLoadCase, thermal, kThermal>(
          "Add a thermal load on a bar: uniform `dt` and through-section gradients `gy=dT/dy`, `gz=dT/dz`."),
      method<PyLoadCase, add_tendon_loads, kAddTendonLoads>(
          "Apply a parabolic **tendon**'s equivalent load-balancing loads to this case (`length` = the\n"
          "host bar's length)."),
      method<PyLoadCase, add_cable_trace_loads, kAddCableTraceLoads>(
          "Apply a curvilinear **cable trace**'s equivalent concentrated deviation loads to this case."),
      method<PyLoadCase, self_weight, kSelfWeight>(
          "Add self-weight over all bars with gravity vector `(gx, gy, gz)` (default `(0,0,-9.81)`)."),
      method<PyLoadCase, bar_concentrated, kBarConcentrated>(
          "Add a concentrated force on a bar at relative position `at\u2208[0,1]` (global frame unless `local`/\n"
          "`projected`)."),
      method<PyLoadCase, bar_linear, kBarLinear>(
          "Add a linearly-varying distributed load on a bar, value `(wx1,wy1,wz1)` at `x1` \u2192 `(wx2,wy2,wz2)` at\n"
          "`x2` (global frame unless `local`/`projected`). The optional loaded sub-range `[x1,x2]` (relative\n"
          "abscissae, default the whole bar `0 \u2192 1`) clips the linear load to that segment (ST1 `CHARG BARRE LIN\n"
          "XL`); the load is zero outside `[x1,x2]`."),
      method<PyLoadCase, bar_parabolic, kBarParabolic>(
          "Add a parabolically-varying distributed load on a bar: origin `(wx0,wy0,wz0)` at \u03be=0, midspan\n"
          "`(wxm,wym,wzm)` at \u03be=0.5, extremity `(wx1,wy1,wz1)` at \u03be=1 (global frame unless `local`/`projected`).\n"
          "The consistent nodal load is formed by exact Gauss quadrature; reduces to a linear/uniform load when\n"
          "the three values are collinear/equal."),
      method<PyLoadCase, imposed_strain, kImposedStrain>(
          "Add a uniform imposed strain (DEFOR UNI) on a bar: axial `eps_x`, twist `kappa_x`, curvatures\n"
          "`kappa_y`/`kappa_z` (local frame, per unit length)."),
      method<PyLoadCase, imposed_strain_linear, kImposedStrainLinear>(
          "Add a linearly-varying imposed strain (DEFOR LIN) on a bar over the relative segment `[x1,x2]`,\n"
          "from generalized strain `e1=[\u03b5x,\u03bax,\u03bay,\u03baz]` to `e2` (local frame)."),
      method<PyLoadCase, imposed_strain_parabolic, kImposedStrainParabolic>(
          "Add a parabolically-varying imposed strain on a bar over the whole span: generalized strain\n"
          "`e0=[\u03b5x,\u03bax,\u03bay,\u03baz]` at the origin (\u03be=0), `emid` at midspan (\u03be=0.5), `e1` at the extremity (\u03be=1),\n"
          "following the Lagrange quadratic (local frame). Reduces to a linear imposed strain when\n"
          "`emid=(e0+e1)/2`. The natural carrier of a creep-curvature increment under distributed load."),
      method<PyLoadCase, dislocation, kDislocation>(
          "Add a concentrated dislocation (DEFOR CON) at relative abscissa `at` on a bar: relative jump\n"
          "`[axial gap, twist, rotation about y, rotation about z]` (local frame). A unit rotation jump is the\n"
          "M\u00fcller\u2013Breslau generator of the bending-moment influence line at that section."),
      method<PyLoadCase, shear_dislocation, kShearDislocation>(
          "Add a transverse (shear) dislocation (DEFOR DY/DZ, REF-4) on a bar: a relative transverse slip `vy`\n"
          "(local y) / `vz` (local z) across the section at relative abscissa `at`, rotations continuous. A unit\n"
          "transverse slip is the M\u00fcller\u2013Breslau generator of the shear-force influence line at that section."),
      method<PyLoadCase, support_disp, kSupportDisp>(
          "Add an imposed support displacement (settlement) at a node; `None`/omit \u21d2 DOF not prescribed."),
      PyMethodDef{nullptr, nullptr, 0, nullptr},
  };
  return table;
}

void describe_load_case(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<PyLoadCase>(slots, spec,
                           "A handle to a load case (`brasquel.LoadCase`), used to attach loads.");
  slots.push_back({Py_tp_getset, load_case_getters()});
  slots.push_back({Py_tp_methods, load_case_methods()});
}

}  // namespace

ClassDef& load_case_class() {
  static ClassDef def{"LoadCase", false, &describe_load_case};
  return def;
}

Ref append_load_case(PyObject* model, std::optional<std::string> name) {
  ModelBox& box = unbox<PyModel>(model);
  std::size_t position = 0;
  {
    ExclusiveAccess access(box.flag, OnConflict::Fault);
    PyModel& payload = box.value;
    position = payload.model.load_cases.size();
    brq_model::LoadCase record;
    record.id = payload.next.load_case;
    record.name = std::move(name);
    payload.model.load_cases.push_back(std::move(record));
    ++payload.next.load_case;
  }
  return make_instance(load_case_class(), PyLoadCase{Ref::borrow(model), position});
}

namespace model_methods {

const Signature kLoadCase{"load_case", {opt("name", "None")}};
const char* const kLoadCaseDoc = "Create a load case and return a handle to add loads to it.";

Ref load_case(ModelBox& self, const Args& a) {
  std::optional<std::string> name = a.opt_str(0);
  return append_load_case(reinterpret_cast<PyObject*>(&self), std::move(name));
}

}  // namespace model_methods

}  // namespace brasquel
