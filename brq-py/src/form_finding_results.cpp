// `UelmResults` and `FormFindingResults`: the converged unstrained lengths, the deviations from the
// target shape and the cable-static state they give.
#include "brq_analysis/form_finding/initial_state.hpp"
#include "brq_analysis/form_finding/uelm.hpp"
#include "brq_py/nonlinear.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::form_finding::InitialStateResult;
using brq_analysis::form_finding::UelmResult;

// Members both results carry under the same names.
template <typename R>
struct Common {
  static Ref state(const R& self) { return make_instance(cable_static_results_class(), self.state); }
  static Ref deviations(const R& self) { return values::f64_list(self.deviations); }
  static Ref deviation_trace(const R& self) { return values::f64_list(self.deviation_trace); }
  static Ref max_deviation(const R& self) { return values::f64(self.max_deviation); }
  static Ref span_scale(const R& self) { return values::f64(self.span_scale); }
  static constexpr Method kState{Sig{"state"}, &state,
                                 "A new `CableStaticResults`: the converged equilibrium at the found values."};
  static std::vector<PyGetSetDef> getters() {
    return {property<R, deviations>("deviations", "Final deviation per target."),
            property<R, deviation_trace>("deviation_trace", "Largest deviation after each equilibrium solve."),
            property<R, max_deviation>("max_deviation", "Largest |deviation| of the final state."),
            property<R, span_scale>("span_scale", "Length the tolerance is taken against.")};
  }
};

Ref uelm_h(const UelmResult& self) { return values::f64(self.h); }
Ref uelm_segment_l0(const UelmResult& self) { return values::f64_list(self.segment_l0); }
Ref uelm_target_z(const UelmResult& self) { return values::f64_list(self.target_z); }
Ref uelm_passes(const UelmResult& self) { return values::u64(self.passes); }

ClassSpec uelm_spec() {
  using C = UelmResult;
  std::vector<PyGetSetDef> getters = Common<C>::getters();
  getters.push_back(property<C, uelm_h>("h", "Stage-1 horizontal force."));
  getters.push_back(property<C, uelm_segment_l0>("segment_l0", "Segment unstrained lengths, left to right."));
  getters.push_back(property<C, uelm_target_z>("target_z", "Target elevations of the cable nodes (pass 1)."));
  getters.push_back(property<C, uelm_passes>("passes", "Gauss-Newton steps performed after stage 1."));
  return {.name = "UelmResults",
          .doc = "UELM form-finding result (`brasquel.UelmResults`); `deviations` holds the cable-node\n"
                 "z deviations, then the sag node's x deviation.",
          .methods = {reader<C, Common<C>::kState>()},
          .getters = std::move(getters)};
}

Ref ff_values(const InitialStateResult& self) { return values::f64_list(self.values); }
Ref ff_iterations(const InitialStateResult& self) { return values::u64(self.iterations); }
Ref ff_sigma_ratio(const InitialStateResult& self) { return values::f64(self.sigma_ratio); }

ClassSpec form_finding_spec() {
  using C = InitialStateResult;
  std::vector<PyGetSetDef> getters = Common<C>::getters();
  getters.push_back(property<C, ff_values>("values", "Converged unknowns, in `unknowns` order."));
  getters.push_back(property<C, ff_iterations>("iterations", "Gauss-Newton iterations performed."));
  getters.push_back(property<C, ff_sigma_ratio>("sigma_ratio", "sigma_min/sigma_max of the last Jacobian."));
  return {.name = "FormFindingResults",
          .doc = "Initial-state form-finding result (`brasquel.FormFindingResults`).",
          .methods = {reader<C, Common<C>::kState>()},
          .getters = std::move(getters)};
}

}  // namespace

ClassDef& uelm_results_class() { return class_def<UelmResult, uelm_spec>(); }
ClassDef& form_finding_results_class() { return class_def<InitialStateResult, form_finding_spec>(); }

}  // namespace brasquel
