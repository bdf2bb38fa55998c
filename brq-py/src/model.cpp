// The `Model` class: construction and the building methods for nodes, materials, sections,
// warping constants, bars and supports.
//
// Building methods bind their arguments, take exclusive access, then convert in signature order:
// a conversion hook that calls back into the same model sees "Already borrowed", and a failed
// conversion leaves the record lists and id counters as they were.
#include "brq_py/model.hpp"

#include <stdexcept>
#include <string>

#include "brq_model/number_text.hpp"
#include "brq_py/words.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

using brq_model::Id;

class SupportFrameConflict : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Ref int_result(Id id) { return checked(PyLong_FromLongLong(id)); }

// A section station from a dict of properties; exact keys, unknown keys ignored.
brq_model::Props props_from_map(const std::vector<std::pair<std::string, double>>& entries) {
  brq_model::Props props;
  for (const auto& [key, value] : entries) {
    if (key == "sx") props.sx = value;
    else if (key == "sy") props.sy = value;
    else if (key == "sz") props.sz = value;
    else if (key == "ix") props.ix = value;
    else if (key == "iy") props.iy = value;
    else if (key == "iz") props.iz = value;
    else if (key == "ipol") props.ipol = value;
  }
  return props;
}

brq_model::Flags6 blocked_from_words(const std::string& dofs) {
  brq_model::Flags6 blocked{};
  for (std::string_view word : split_whitespace(dofs)) blocked[dof_index(word)] = true;
  return blocked;
}

std::optional<brq_model::Vec3> as_vec3(const std::optional<std::array<double, 3>>& values) {
  if (!values) return std::nullopt;
  return brq_model::Vec3{(*values)[0], (*values)[1], (*values)[2]};
}

// --- constructor -------------------------------------------------------------------------------

constexpr Signature kModelNew{"Model", {opt("option", "\"spatiale\"")}};

PyModel make_model(const Args& a) {
  const std::string option = ascii_lower(a.str_or(0, "spatiale"));
  PyModel payload;
  if (option == "plane") payload.model.option = brq_model::AnalysisOption::Plane;
  else if (option == "grill") payload.model.option = brq_model::AnalysisOption::Grill;
  else if (option == "spatiale") payload.model.option = brq_model::AnalysisOption::Spatiale;
  else throw WordError(brq_model::fmt("unknown option '{}'", option));
  return payload;
}

// --- nodes, materials, sections ----------------------------------------------------------------

constexpr Signature kAddNode{"add_node", {req("x"), req("y"), req("z")}};
Ref add_node(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_model::Node node;
  node.pos.x = a.f64(0);
  node.pos.y = a.f64(1);
  node.pos.z = a.f64(2);
  node.id = self.value.next.node;
  self.value.model.nodes.push_back(node);
  ++self.value.next.node;
  return int_result(node.id);
}

constexpr Signature kAddMaterial{"add_material",
                                 {req("E"), opt("nu", "0.2"), opt("rho", "None"),
                                  opt("g_dyn", "9.81"), opt("alpha_temp", "None"),
                                  opt("name", "None")}};
Ref add_material(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_model::Material material;
  material.e = a.f64(0);
  material.nu = a.f64_or(1, 0.2);
  material.rho = a.opt_f64(2);
  material.g_dyn = a.f64_or(3, 9.81);
  material.alpha_temp = a.opt_f64(4);
  material.name = a.opt_str(5);
  material.id = self.value.next.material;
  self.value.model.materials.push_back(std::move(material));
  return int_result(self.value.next.material++);
}

Id append_section(PyModel& payload, std::optional<std::string> name, brq_model::SectionKind kind) {
  brq_model::Section section;
  section.id = payload.next.section;
  section.name = std::move(name);
  section.kind = std::move(kind);
  payload.model.sections.push_back(std::move(section));
  return payload.next.section++;
}

constexpr Signature kAddSection{
    "add_section",
    {opt("sx", "0.0"), opt("sy", "None"), opt("sz", "None"), opt("ix", "0.0"), opt("iy", "0.0"),
     opt("iz", "0.0"), opt("ipol", "None"), opt("vy", "None"), opt("wy", "None"),
     opt("vz", "None"), opt("wz", "None"), opt("name", "None")}};
Ref add_section(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_model::Props props;
  props.sx = a.f64_or(0, 0.0);
  props.sy = a.opt_f64(1);
  props.sz = a.opt_f64(2);
  props.ix = a.f64_or(3, 0.0);
  props.iy = a.f64_or(4, 0.0);
  props.iz = a.f64_or(5, 0.0);
  props.ipol = a.opt_f64(6);
  props.vy = a.opt_f64(7);
  props.wy = a.opt_f64(8);
  props.vz = a.opt_f64(9);
  props.wz = a.opt_f64(10);
  std::optional<std::string> name = a.opt_str(11);
  return int_result(
      append_section(self.value, std::move(name), brq_model::SectionConstant{props}));
}

// The record keeps the axis as one byte; a character outside ASCII cannot be stored faithfully.
char axis_char(const Args& a, std::size_t i) {
  const char32_t axis = a.one_char(i);
  if (axis > 0x7F) {
    std::string text = a.str(i);
    throw WordError(brq_model::fmt("axis must be an ASCII character (got '{}')", text));
  }
  return static_cast<char>(axis);
}

constexpr Signature kAddSectionVarLin{
    "add_section_var_lin", {req("origin"), req("extremity"), req("axis"), opt("name", "None")}};
Ref add_section_var_lin(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_model::SectionVarLin kind;
  kind.or_ = props_from_map(a.str_f64_dict(0));
  kind.ex = props_from_map(a.str_f64_dict(1));
  kind.axis = axis_char(a, 2);
  std::optional<std::string> name = a.opt_str(3);
  return int_result(append_section(self.value, std::move(name), std::move(kind)));
}

constexpr Signature kAddSectionVarPara{
    "add_section_var_para", {req("origin"), req("mid"), req("extremity"), opt("name", "None")}};
Ref add_section_var_para(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_model::SectionVarPara kind;
  kind.or_ = props_from_map(a.str_f64_dict(0));
  kind.mi = props_from_map(a.str_f64_dict(1));
  kind.ex = props_from_map(a.str_f64_dict(2));
  std::optional<std::string> name = a.opt_str(3);
  return int_result(append_section(self.value, std::move(name), std::move(kind)));
}

constexpr Signature kAddWarpingSection{"add_warping_section",
                                       {req("section"), req("iw"), opt("beta_x", "0.0")}};
Ref add_warping_section(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_model::WarpingSection entry;
  entry.section = a.i64(0);
  entry.iw = a.f64(1);
  entry.beta_x = a.f64_or(2, 0.0);
  self.value.model.warping_sections.push_back(entry);
  return none();
}

// --- bars and supports -------------------------------------------------------------------------

constexpr Signature kAddBar{
    "add_bar",
    {req("n1"), req("n2"), req("section"), req("material"), opt("beta", "0.0"),
     opt("ry_or", "False"), opt("rz_or", "False"), opt("ry_ex", "False"), opt("rz_ex", "False"),
     opt("ecc_or", "None"), opt("ecc_ex", "None")}};
Ref add_bar(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_model::Bar bar;
  bar.n1 = a.i64(0);
  bar.n2 = a.i64(1);
  bar.section = a.i64(2);
  bar.material = a.i64(3);
  bar.beta = a.f64_or(4, 0.0);
  bar.releases.ry_or = a.bool_or(5, false);
  bar.releases.rz_or = a.bool_or(6, false);
  bar.releases.ry_ex = a.bool_or(7, false);
  bar.releases.rz_ex = a.bool_or(8, false);
  bar.ecc_or = as_vec3(a.opt_f64_array<3>(9));
  bar.ecc_ex = as_vec3(a.opt_f64_array<3>(10));
  bar.id = self.value.next.bar;
  self.value.model.bars.push_back(std::move(bar));
  return int_result(self.value.next.bar++);
}

constexpr Signature kSupport{"support", {req("node"), req("dofs"), opt("rot_alpha", "None")}};
Ref support(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_model::Support record;
  record.node = a.i64(0);
  const std::string dofs = a.str(1);
  record.rot_alpha = a.opt_f64(2);
  // The frame check comes before the words: a call with both faults reports the conflict.
  reject_conflicting_rot_alpha(self.value.model.supports, record.node, record.rot_alpha);
  record.blocked = blocked_from_words(dofs);
  record.kind = brq_model::SupportRigid{};
  self.value.model.supports.push_back(record);
  return none();
}

constexpr Signature kElasticSupport{
    "elastic_support",
    {req("node"), opt("kx", "None"), opt("ky", "None"), opt("kz", "None"), opt("krx", "None"),
     opt("kry", "None"), opt("krz", "None"), opt("rot_alpha", "None")}};
Ref elastic_support(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_model::Support record;
  record.node = a.i64(0);
  brq_model::SupportElasticDiag springs;
  for (std::size_t c = 0; c < 6; ++c) springs.stiffness[c] = a.opt_f64(1 + c);
  record.rot_alpha = a.opt_f64(7);
  reject_conflicting_rot_alpha(self.value.model.supports, record.node, record.rot_alpha);
  record.kind = springs;
  self.value.model.supports.push_back(record);
  return none();
}

constexpr Signature kElasticFullSupport{"elastic_full_support",
                                        {req("node"), req("k"), opt("rot_alpha", "None")}};
Ref elastic_full_support(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_model::Support record;
  record.node = a.i64(0);
  brq_model::SupportElasticFull coupled;
  coupled.packed = a.f64_array<21>(1);
  record.rot_alpha = a.opt_f64(2);
  reject_conflicting_rot_alpha(self.value.model.supports, record.node, record.rot_alpha);
  record.kind = coupled;
  self.value.model.supports.push_back(record);
  return none();
}

constexpr Signature kUnilateralSupport{"unilateral_support",
                                       {req("node"), req("dofs"), opt("sign", "1.0")}};
Ref unilateral_support(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_model::Support record;
  record.node = a.i64(0);
  const std::string dofs = a.str(1);
  const double sign = a.f64_or(2, 1.0);
  record.blocked = blocked_from_words(dofs);
  brq_model::SupportUnilateral unilateral;
  for (std::size_t c = 0; c < 6; ++c) {
    if (record.blocked[c]) unilateral.signs[c] = sign;
  }
  record.kind = unilateral;
  self.value.model.supports.push_back(record);
  return none();
}

// --- docstrings and the class ------------------------------------------------------------------

constexpr const char* kModelDoc = "A structural model built incrementally from Python (`brasquel.Model`).";

constexpr const char* kAddSectionVarLinDoc =
    "Add a **linearly-varying** section (CARA VAR LIN): rectangular props at the origin and\n"
    "extremity ends. `axis` ('y' or 'z') fixes which inertia interpolates degree-3 (as the section\n"
    "height) versus linearly (as its width). Each station is a dict of section props \u2014 `sx`, `ix`,\n"
    "`iy`, `iz` (required for the active DOFs) plus optional `sy`/`sz`/`ipol`. Returns the section id.";

constexpr const char* kAddSectionVarParaDoc =
    "Add a **parabolically-varying** section (CARA VAR PARA): a `1/P` parabola through the origin,\n"
    "mid and extremity stations (each a dict of section props, as in [`add_section_var_lin`]). All four\n"
    "rigidities (`sx`, `ix`, `iy`, `iz`) must be strictly positive at every station. Returns the id.";

constexpr const char* kAddWarpingSectionDoc =
    "Attach warping / Wagner constants to a section (consumed by `lateral_torsional_buckling`):\n"
    "the warping constant `iw = Iw` (a.k.a. `Cw`, > 0; warping rigidity `E\u00b7Iw`) and the\n"
    "monosymmetry coefficient `beta_x = \u03b2x` (length units; `0` for a doubly-symmetric section).\n"
    "The 6-DOF frame element omits the warping DOF, so every other analysis ignores these.";

constexpr const char* kAddBarDoc =
    "Add a bar between two node ids; returns its id. Optional ART moment releases per end and rigid\n"
    "eccentric end offsets `ecc_or`/`ecc_ex` (global frame `[ex, ey, ez]`; omit/`None` \u21d2 on-axis).";

constexpr const char* kSupportDoc =
    "Add a rigid support, blocking the space-separated DOFs (e.g. `\"dx dy dz rx ry rz\"`).\n\n"
    "`rot_alpha` (radians) rotates the support frame about global Z: the blocked DOFs then act along the\n"
    "rotated (skewed / inclined) support axes \u2014 e.g. a roller on a slope.";

constexpr const char* kElasticSupportDoc =
    "Add a diagonal **elastic** support: per-DOF spring stiffness (`None`/omit \u21d2 no spring on that DOF).\n\n"
    "`rot_alpha` (radians) rotates the support frame about global Z (inclined elastic support).";

constexpr const char* kElasticFullSupportDoc =
    "Add a **coupled** elastic support (REF-1): the symmetric 6x6 support stiffness given as its\n"
    "**column-packed lower triangle** `[K00, K10..K50, K11, K21..K51, K22, ..., K55]` (21 entries), in the\n"
    "support frame (`rot_alpha` rotates it about global Z). The spring DOFs are left free; the coupled\n"
    "reaction is `R = -K*u`.";

constexpr const char* kUnilateralSupportDoc =
    "Add a **compression-only (DECOL) unilateral** support on the space-separated `dofs`. Each blocked DOF\n"
    "carries a reaction only of the given `sign` (`+1` \u21d2 R \u2265 0, `\u22121` \u21d2 R \u2264 0) and otherwise lifts off.\n"
    "Resolve with [`solve_uplift`](Self::solve_uplift).";

PyMethodDef* model_methods() {
  static std::vector<PyMethodDef> table{
      method<PyModel, add_node, kAddNode>("Add a node at `(x, y, z)`; returns its id."),
      method<PyModel, add_material, kAddMaterial>(
          "Add a material; returns its id. `E` is Young's modulus."),
      method<PyModel, add_section, kAddSection>(
          "Add a constant cross-section; returns its id. Omit `sy`/`sz` to ignore shear."),
      method<PyModel, add_section_var_lin, kAddSectionVarLin>(kAddSectionVarLinDoc),
      method<PyModel, add_section_var_para, kAddSectionVarPara>(kAddSectionVarParaDoc),
      method<PyModel, add_warping_section, kAddWarpingSection>(kAddWarpingSectionDoc),
      method<PyModel, add_bar, kAddBar>(kAddBarDoc),
      method<PyModel, support, kSupport>(kSupportDoc),
      method<PyModel, elastic_support, kElasticSupport>(kElasticSupportDoc),
      method<PyModel, elastic_full_support, kElasticFullSupport>(kElasticFullSupportDoc),
      method<PyModel, unilateral_support, kUnilateralSupport>(kUnilateralSupportDoc),
      method<PyModel, model_methods::load_case, model_methods::kLoadCase>(
          model_methods::kLoadCaseDoc),
      method<PyModel, model_methods::solve, model_methods::kSolve>(model_methods::kSolveDoc),
      method<PyModel, model_methods::bar_soil, model_methods::kBarSoil>(model_methods::kBarSoilDoc),
      method<PyModel, model_methods::bar_soil_zones, model_methods::kBarSoilZones>(
          model_methods::kBarSoilZonesDoc),
      method<PyModel, model_methods::soil_spring, model_methods::kSoilSpring>(
          model_methods::kSoilSpringDoc),
      method<PyModel, model_methods::bar_soil_plastic, model_methods::kBarSoilPlastic>(
          model_methods::kBarSoilPlasticDoc),
      method<PyModel, model_methods::add_cable_element, model_methods::kAddCableElement>(
          model_methods::kAddCableElementDoc),
      method<PyModel, model_methods::add_fiber_bar, model_methods::kAddFiberBar>(
          model_methods::kAddFiberBarDoc),
      method<PyModel, model_methods::add_fiber_hinge, model_methods::kAddFiberHinge>(
          model_methods::kAddFiberHingeDoc),
      method<PyModel, model_methods::add_carriageway, model_methods::kAddCarriageway>(
          model_methods::kAddCarriagewayDoc),
      PyMethodDef{nullptr, nullptr, 0, nullptr},
  };
  return table.data();
}

void describe_model(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<PyModel>(slots, spec, make_doc(kModelNew, kModelDoc, false));
  spec.flags &= ~static_cast<unsigned int>(Py_TPFLAGS_DISALLOW_INSTANTIATION);
  slots.push_back({Py_tp_new, reinterpret_cast<void*>(&constructor<PyModel, make_model, kModelNew>)});
  slots.push_back({Py_tp_methods, model_methods()});
}

}  // namespace

void reject_conflicting_rot_alpha(const std::vector<brq_model::Support>& supports, Id node,
                                  std::optional<double> rot_alpha) {
  const double angle = rot_alpha.value_or(0.0);
  if (angle == 0.0) return;
  for (const brq_model::Support& existing : supports) {
    if (existing.node != node || !existing.rot_alpha) continue;
    const double other = *existing.rot_alpha;
    if (other != 0.0 && other != angle) {
      throw SupportFrameConflict(brq_model::fmt(
          "node {}: conflicting support rot_alpha ({} vs {}); a node has a single support frame",
          node, other, angle));
    }
  }
}

ClassDef& model_class() {
  static ClassDef def{"Model", false, &describe_model};
  return def;
}

}  // namespace brasquel
