// The `Model` class: construction and the building methods for nodes, materials, sections,
// warping constants, bars and supports.
//
// Building methods bind their arguments, take exclusive access, then convert in signature order:
// a conversion hook that calls back into the same model sees "Already borrowed", and a failed
// conversion leaves the record lists and id counters as they were.
#include "brq_py/model.hpp"

#include <string>

#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

using brq_model::Id;
using OptF = std::optional<double>;

// Returns the id as a Python int. `checked` receives the new reference, which the C API leaves
// null on failure.
Ref int_result(Id id) { return checked(PyLong_FromLongLong(id)); }

// A section station from a dict of properties; exact keys, unknown keys ignored.
brq_model::Props props_from_map(const std::vector<std::pair<std::string, double>>& entries) {
  // Keys are matched exactly and case-sensitively. Only the seven listed keys are read, so `vy`,
  // `wy`, `vz` and `wz` cannot be set from a station dict. For example, {"sx": 0.1, "foo": 2} sets
  // `sx` and drops `foo`. Keys not given stay unset.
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

// An absent array stays absent, which `add_bar` passes on as an on-axis end.
std::optional<brq_model::Vec3> as_vec3(const std::optional<std::array<double, 3>>& values) {
  if (!values) return std::nullopt;
  return brq_model::Vec3{(*values)[0], (*values)[1], (*values)[2]};
}

// --- constructor -------------------------------------------------------------------------------

PyModel make_model(const std::string& option_word) {
  // The option is lowercased, so "Plane" is accepted. An unknown word raises WordError quoting the
  // lowercased text. The default is "spatiale".
  const std::string option = brq_model::ascii_lower(option_word);
  PyModel payload;
  if (option == "plane") payload.model.option = brq_model::AnalysisOption::Plane;
  else if (option == "grill") payload.model.option = brq_model::AnalysisOption::Grill;
  else if (option == "spatiale") payload.model.option = brq_model::AnalysisOption::Spatiale;
  else throw brq_model::WordError(brq_model::fmt("unknown option '{}'", option));
  return payload;
}
constexpr Method kModelNew{Sig{"Model", str("option", "spatiale")}, &make_model};

// --- nodes, materials, sections ----------------------------------------------------------------

Ref add_node(PyModel& self, double x, double y, double z) {
  return int_result(self.add_node(x, y, z));
}
constexpr Method kAddNode{Sig{"add_node", f64("x"), f64("y"), f64("z")}, &add_node,
                          "Add a node at `(x, y, z)`; returns its id."};

Ref add_material(PyModel& self, double e, double nu, std::optional<double> rho, double g_dyn,
                 std::optional<double> alpha_temp, std::optional<std::string> name) {
  // An omitted `rho` or `alpha_temp` stays empty rather than being given a value here. The name is
  // moved into the record.
  return int_result(self.add_material(brq_model::Material{.name = std::move(name),
                                                          .e = e,
                                                          .nu = nu,
                                                          .rho = rho,
                                                          .g_dyn = g_dyn,
                                                          .alpha_temp = alpha_temp}));
}
constexpr Method kAddMaterial{
    Sig{"add_material", f64("E"), f64("nu", 0.2), opt_f64("rho"), f64("g_dyn", 9.81),
        opt_f64("alpha_temp"), opt_str("name")},
    &add_material, "Add a material; returns its id. `E` is Young's modulus."};

Ref add_section(PyModel& self, double sx, OptF sy, OptF sz, double ix, double iy, double iz,
                OptF ipol, OptF vy, OptF wy, OptF vz, OptF wz, std::optional<std::string> name) {
  // `sy` and `sz` stay empty when omitted, which the doc ties to ignoring shear.
  const brq_model::Props props{.sx = sx, .sy = sy, .sz = sz, .ix = ix, .iy = iy, .iz = iz,
                               .ipol = ipol, .vy = vy, .wy = wy, .vz = vz, .wz = wz};
  return int_result(self.add_section(brq_model::SectionConstant{props}, std::move(name)));
}
constexpr Method kAddSection{
    Sig{"add_section", f64("sx", 0.0), opt_f64("sy"), opt_f64("sz"), f64("ix", 0.0),
        f64("iy", 0.0), f64("iz", 0.0), opt_f64("ipol"), opt_f64("vy"), opt_f64("wy"),
        opt_f64("vz"), opt_f64("wz"), opt_str("name")},
    &add_section, "Add a constant cross-section; returns its id. Omit `sy`/`sz` to ignore shear."};

// The record keeps the axis as one byte; a character outside ASCII cannot be stored faithfully.
char ascii_axis(PyObject* object) {
  // Only the code point is checked against 0x7F; any ASCII character passes, not only 'y' or 'z'.
  // A non-ASCII axis raises WordError quoting the argument.
  const char32_t axis = convert::one_char(object);
  if (axis > 0x7F) {
    throw brq_model::WordError(
        brq_model::fmt("axis must be an ASCII character (got '{}')", convert::str(object)));
  }
  // A code point of 0x7F or below fits a single char unchanged.
  return static_cast<char>(axis);
}

// Each station dict is read into Props by `props_from_map`, with the same key rules.
brq_model::Props station(PyObject* object) { return props_from_map(convert::str_f64_dict(object)); }

Ref add_section_var_lin(PyModel& self, const brq_model::Props& origin,
                        const brq_model::Props& extremity, char axis,
                        std::optional<std::string> name) {
  // The origin and extremity stations and the axis byte are stored together in one kind; the model
  // assigns the id.
  const brq_model::SectionVarLin kind{.or_ = origin, .ex = extremity, .axis = axis};
  return int_result(self.add_section(kind, std::move(name)));
}
constexpr Method kAddSectionVarLin{
    Sig{"add_section_var_lin", arg("origin", station), arg("extremity", station),
        arg("axis", ascii_axis), opt_str("name")},
    &add_section_var_lin,
    "Add a **linearly-varying** section (CARA VAR LIN): rectangular props at the origin and\n"
    "extremity ends. `axis` ('y' or 'z') fixes which inertia interpolates degree-3 (as the section\n"
    "height) versus linearly (as its width). Each station is a dict of section props \u2014 `sx`, `ix`,\n"
    "`iy`, `iz` (required for the active DOFs) plus optional `sy`/`sz`/`ipol`. Returns the section id."};

Ref add_section_var_para(PyModel& self, const brq_model::Props& origin,
                         const brq_model::Props& mid, const brq_model::Props& extremity,
                         std::optional<std::string> name) {
  // The three stations are stored as given; no positivity check is made here.
  const brq_model::SectionVarPara kind{.or_ = origin, .mi = mid, .ex = extremity};
  return int_result(self.add_section(kind, std::move(name)));
}
constexpr Method kAddSectionVarPara{
    Sig{"add_section_var_para", arg("origin", station), arg("mid", station),
        arg("extremity", station), opt_str("name")},
    &add_section_var_para,
    "Add a **parabolically-varying** section (CARA VAR PARA): a `1/P` parabola through the origin,\n"
    "mid and extremity stations (each a dict of section props, as in [`add_section_var_lin`]). The\n"
    "rigidities the model's option uses (all four of `sx`, `ix`, `iy`, `iz` under \"spatiale\") must stay\n"
    "strictly positive along the whole bar; the others may be left out at every station. Returns the id."};

Ref add_warping_section(PyModel& self, std::int64_t section, double iw, double beta_x) {
  // The section id is passed on as given, and the method returns None.
  self.add_warping_section(brq_model::WarpingSection{section, iw, beta_x});
  return none();
}
constexpr Method kAddWarpingSection{
    Sig{"add_warping_section", i64("section"), f64("iw"), f64("beta_x", 0.0)},
    &add_warping_section,
    "Attach warping / Wagner constants to a section (consumed by `lateral_torsional_buckling`):\n"
    "the warping constant `iw = Iw` (a.k.a. `Cw`, > 0; warping rigidity `E\u00b7Iw`) and the\n"
    "monosymmetry coefficient `beta_x = \u03b2x` (length units; `0` for a doubly-symmetric section).\n"
    "The 6-DOF frame element omits the warping DOF, so every other analysis ignores these."};

// --- bars and supports -------------------------------------------------------------------------

Ref add_bar(PyModel& self, std::int64_t n1, std::int64_t n2, std::int64_t section,
            std::int64_t material, double beta, bool ry_or, bool rz_or, bool ry_ex, bool rz_ex,
            const std::optional<std::array<double, 3>>& ecc_or,
            const std::optional<std::array<double, 3>>& ecc_ex) {
  // The releases keep the order ry_or, rz_or, ry_ex, rz_ex from the signature. An omitted
  // eccentricity becomes an empty optional.
  return int_result(self.add_bar(brq_model::Bar{.n1 = n1,
                                                .n2 = n2,
                                                .section = section,
                                                .material = material,
                                                .beta = beta,
                                                .releases = {ry_or, rz_or, ry_ex, rz_ex},
                                                .ecc_or = as_vec3(ecc_or),
                                                .ecc_ex = as_vec3(ecc_ex)}));
}
constexpr Method kAddBar{
    Sig{"add_bar", i64("n1"), i64("n2"), i64("section"), i64("material"), f64("beta", 0.0),
        flag("ry_or", false), flag("rz_or", false), flag("ry_ex", false), flag("rz_ex", false),
        opt_f64_array<3>("ecc_or"), opt_f64_array<3>("ecc_ex")},
    &add_bar,
    "Add a bar between two node ids; returns its id. Optional ART moment releases per end and rigid\n"
    "eccentric end offsets `ecc_or`/`ecc_ex` (global frame `[ex, ey, ez]`; omit/`None` \u21d2 on-axis)."};

Ref support(PyModel& self, std::int64_t node, const std::string& dofs,
            std::optional<double> rot_alpha) {
  // The frame check comes before the words: a call with both faults reports the conflict.
  self.check_support_frame(node, rot_alpha);
  // The DOF words are parsed only after the frame check has passed; the support is rigid.
  self.add_support(
      brq_model::Support{node, brq_model::dof_flags(dofs), brq_model::SupportRigid{}, rot_alpha});
  return none();
}
constexpr Method kSupport{Sig{"support", i64("node"), str("dofs"), opt_f64("rot_alpha")},
                          &support,
    "Add a rigid support, blocking the space-separated DOFs (e.g. `\"dx dy dz rx ry rz\"`).\n\n"
    "`rot_alpha` (radians) rotates the support frame about global Z: the blocked DOFs then act along the\n"
    "rotated (skewed / inclined) support axes \u2014 e.g. a roller on a slope."};

Ref elastic_support(PyModel& self, std::int64_t node, OptF kx, OptF ky, OptF kz, OptF krx,
                    OptF kry, OptF krz, std::optional<double> rot_alpha) {
  // Each omitted stiffness stays empty, which the doc reads as no spring on that DOF.
  const brq_model::SupportElasticDiag springs{{kx, ky, kz, krx, kry, krz}};
  // The DOF flags are empty: an elastic support blocks nothing and acts only through its springs.
  self.add_support(brq_model::Support{node, {}, springs, rot_alpha});
  return none();
}
constexpr Method kElasticSupport{
    Sig{"elastic_support", i64("node"), opt_f64("kx"), opt_f64("ky"), opt_f64("kz"),
        opt_f64("krx"), opt_f64("kry"), opt_f64("krz"), opt_f64("rot_alpha")},
    &elastic_support,
    "Add a diagonal **elastic** support: per-DOF spring stiffness (`None`/omit \u21d2 no spring on that DOF).\n\n"
    "`rot_alpha` (radians) rotates the support frame about global Z (inclined elastic support)."};

Ref elastic_full_support(PyModel& self, std::int64_t node, const std::array<double, 21>& k,
                         std::optional<double> rot_alpha) {
  // The 21 values are the lower triangle of a 6x6 matrix, packed column by column (6+5+4+3+2+1).
  // Index 0 is K00, indices 1 to 5 are K10 to K50, index 6 is K11, and index 20 is K55.
  self.add_support(brq_model::Support{node, {}, brq_model::SupportElasticFull{k}, rot_alpha});
  return none();
}
constexpr Method kElasticFullSupport{
    Sig{"elastic_full_support", i64("node"), f64_array<21>("k"), opt_f64("rot_alpha")},
    &elastic_full_support,
    "Add a **coupled** elastic support (REF-1): the symmetric 6x6 support stiffness given as its\n"
    "**column-packed lower triangle** `[K00, K10..K50, K11, K21..K51, K22, ..., K55]` (21 entries), in the\n"
    "support frame (`rot_alpha` rotates it about global Z). The spring DOFs are left free; the coupled\n"
    "reaction is `R = -K*u`."};

Ref unilateral_support(PyModel& self, std::int64_t node, const std::string& dofs, double sign) {
  // The sign is passed on unchanged; no check here limits it to +1 or -1.
  self.add_support(brq_model::unilateral_support(node, brq_model::dof_flags(dofs), sign));
  return none();
}
constexpr Method kUnilateralSupport{
    Sig{"unilateral_support", i64("node"), str("dofs"), f64("sign", 1.0)}, &unilateral_support,
    "Add a **compression-only (DECOL) unilateral** support on the space-separated `dofs`. Each blocked DOF\n"
    "carries a reaction only of the given `sign` (`+1` \u21d2 R \u2265 0, `\u22121` \u21d2 R \u2264 0) and otherwise lifts off.\n"
    "Resolve with [`solve_uplift`](Self::solve_uplift)."};

// The building methods are registered through `builder`, which per the header takes exclusive
// access. `join` appends the other method groups, including the material-nonlinear solve.
ClassSpec model_spec() {
  return {.name = "Model",
          .doc = "A structural model built incrementally from Python (`brasquel.Model`).",
          .init = constructor<PyModel, kModelNew>(),
          .methods = join({{builder<PyModel, kAddNode>(), builder<PyModel, kAddMaterial>(),
                            builder<PyModel, kAddSection>(), builder<PyModel, kAddSectionVarLin>(),
                            builder<PyModel, kAddSectionVarPara>(),
                            builder<PyModel, kAddWarpingSection>(), builder<PyModel, kAddBar>(),
                            builder<PyModel, kSupport>(), builder<PyModel, kElasticSupport>(),
                            builder<PyModel, kElasticFullSupport>(),
                            builder<PyModel, kUnilateralSupport>()},
                           model_load_case_methods(), model_solve_methods(),
                           model_foundation_methods(), model_element_methods(),
                           model_material_nl_methods(), model_carriageway_methods(),
                           model_results_json_methods(), model_viewer_file_methods(),
                           model_nonlinear_methods(), model_cable_static_methods(),
                           model_form_finding_methods(), model_camber_methods(),
                           model_soil_methods(), model_phasage_methods(),
                           model_legacy_staging_methods(), model_reglage_methods(),
                           model_tangent_methods(), model_on_state_methods(),
                           model_influence_methods(), model_railway_methods(),
                           model_buckling_methods(), model_modal_methods(), model_wind_methods(),
                           model_time_history_methods()})};
}

}  // namespace

// The `Model` class definition, built from `model_spec`.
ClassDef& model_class() { return class_def<PyModel, model_spec>(); }

}  // namespace brasquel
