// `LtbResult`: the critical multiplier of a lateral-torsional buckling analysis and its mode over
// the reduced member DOFs.
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/engine_errors.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::dynamics::BucklingMode;

Ref critical_multiplier(const BucklingMode& self) { return values::f64(self.factor); }
Ref mode(const BucklingMode& self) { return values::f64_list(self.shape); }
Ref warping_admitted(const BucklingMode& self) { return values::boolean(self.warping_admitted); }

Ref repr(const BucklingMode& self) {
  return values::text(brq_model::fmt("LtbResult(critical_multiplier={}, n_dof={}, warping_admitted={})",
                                     brq_model::num_exp(self.factor, 6), self.shape.size(), self.warping_admitted));
}

Ref ltb_critical_uniform_moment(double ei_weak, double gj, double ei_w, double beta_x, double l,
                                std::uint64_t n_elem) {
  return make_instance(ltb_result_class(), engine_call<brq_analysis::AnalysisError>("LTB analysis failed: ", [&] {
                         return brq_analysis::dynamics::ltb_critical_uniform_moment(n_elem, ei_weak, gj, ei_w,
                                                                                    beta_x, l);
                       }));
}
constexpr Method kLtbCriticalUniformMoment{
    Sig{"ltb_critical_uniform_moment", f64("ei_weak"), f64("gj"), f64("ei_w"), f64("beta_x"), f64("l"),
        u64("n_elem", 20)},
    &ltb_critical_uniform_moment,
    "Critical uniform moment of a fork-supported member of length `l` with minor-axis rigidity\n"
    "`ei_weak`, torsion `gj`, warping `ei_w` and Wagner coefficient `beta_x`, on `n_elem`\n"
    "reduced elements. Returns `LtbResult`, whose multiplier is Mcr."};

ClassSpec ltb_result_spec() {
  using B = BucklingMode;
  return {.name = "LtbResult",
          .doc = "Result of a lateral-torsional-buckling (LTB) analysis (`brasquel.LtbResult`) \u2014 from\n"
                 "`Model.lateral_torsional_buckling` or `ltb_critical_uniform_moment`: the critical multiplier on\n"
                 "the reference moment, the LTB mode, and a warping-DOF provenance flag.",
          .getters = {property<B, critical_multiplier>("critical_multiplier",
                                                       "\u039b: the member buckles under \u039b times the reference state."),
                      property<B, critical_multiplier>("mcr", "The same value, read as Mcr for a unit reference moment."),
                      property<B, mode>("mode", "The LTB mode, [w, w', phi, phi'] per member node."),
                      property<B, warping_admitted>("warping_admitted", "Always true: the warping DOF took part.")},
          .slots = {repr_slot<B, repr>()}};
}

}  // namespace

ClassDef& ltb_result_class() { return class_def<BucklingMode, ltb_result_spec>(); }

PyMethodDef* ltb_critical_uniform_moment_function() { return function_def<kLtbCriticalUniformMoment>(); }

}  // namespace brasquel
