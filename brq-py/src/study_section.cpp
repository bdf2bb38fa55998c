// `StudySection`: one evaluated study section, an immutable value read without an access flag.
#include "brq_py/study.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using Forces = brq_analysis::StudySectionForces;

Ref get_bar_id(const Forces& s) { return values::i64(s.bar_id); }
Ref get_name(const Forces& s) { return values::opt_text(s.name); }
Ref get_xi(const Forces& s) { return values::f64(s.xi); }
Ref get_s_abs(const Forces& s) { return values::f64(s.s_abs); }
Ref get_forces(const Forces& s) { return values::f64_list(s.forces); }
Ref get_disp_local(const Forces& s) { return values::f64_list(s.disp_local); }

ClassSpec study_section_spec() {
  return {
      .name = "StudySection",
      .doc = "One evaluated study section (`brasquel.StudySection`), a row of the ETUDE output: the bar, the\n"
             "label of its `brasquel.StudySpec`, the abscissa (`xi` and `s_abs`), the EFFORT internal forces\n"
             "`[N, Ty, Tz, Mx, My, Mz]` (tension-positive) and the DEPLA local displacements at that point.",
      .getters = {
          property<Forces, get_bar_id, Reads::Direct>("bar_id", "Bar id the section lies on."),
      property<Forces, get_name, Reads::Direct>(
          "name", "Optional study-section label (echoed from the `study:` spec)."),
      property<Forces, get_xi, Reads::Direct>(
          "xi", "Relative abscissa `xi \u2208 [0,1]` (origin \u2192 extremity)."),
      property<Forces, get_s_abs, Reads::Direct>(
          "s_abs", "Absolute distance from the origin end (`xi \u00b7 L`)."),
      property<Forces, get_forces, Reads::Direct>(
          "forces",
          "EFFORT \u2014 internal stress resultants `[N, Ty, Tz, Mx, My, Mz]` (tension-positive)."),
      property<Forces, get_disp_local, Reads::Direct>(
          "disp_local",
          "DEPLA \u2014 local-frame displacements `[u, v, w, \u03b8x, \u03b8y, \u03b8z]`.")}};
}

}  // namespace

ClassDef& study_section_class() { return class_def<Forces, study_section_spec>(); }

Ref make_study_section(brq_analysis::StudySectionForces value) {
  return make_instance(study_section_class(), std::move(value));
}

}  // namespace brasquel
