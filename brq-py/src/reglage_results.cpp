// `ReglageResults`: factors, measured observables, multipliers and the convergence record of one
// tuning, and the converged cable state on the cable path.
#include "brq_py/nonlinear.hpp"
#include "brq_py/reglage.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::reglage::ReglageResult;

// Exposes one tuning result to Python as the read-only `ReglageResults` class. Each getter reads
// one field of the held `ReglageResult` and converts it to a Python value when it is accessed:
// float lists for per-unknown and per-target data, a float for the objective and the final
// violation, an unsigned integer for the pass count, and a tuple for the KKT residuals. The cable
// state is the one exception: it is a method rather than a property, because the result may hold
// no state. `reglage_results_class` returns the `ClassDef` that `class_def` builds from
// `reglage_results_spec`.
Ref factors(const ReglageResult& self) { return values::f64_list(self.factors); }
Ref observables(const ReglageResult& self) { return values::f64_list(self.observables); }
Ref objective(const ReglageResult& self) { return values::f64(self.objective); }
Ref iterations(const ReglageResult& self) { return values::u64(self.iterations); }
Ref max_violation(const ReglageResult& self) { return values::f64(self.max_violation); }
Ref violation_trace(const ReglageResult& self) { return values::f64_list(self.violation_trace); }
Ref bound_multipliers(const ReglageResult& self) { return values::f64_list(self.bound_multipliers); }
Ref target_multipliers(const ReglageResult& self) { return values::f64_list(self.target_multipliers); }
Ref kkt(const ReglageResult& self) { return values::f64_tuple(self.kkt); }

// The state is optional: a model without cable elements leaves it empty and the caller gets
// `None`; otherwise the held state is wrapped in the `CableStaticResults` class.
Ref state(const ReglageResult& self) {
  if (!self.state) return none();
  return make_instance(cable_static_results_class(), *self.state);
}
constexpr Method kState{Sig{"state"}, &state,
                        "A new `CableStaticResults` holding the final converged equilibrium on the\n"
                        "cable path; `None` for a model without cable elements."};

// `state` is registered through `reader` as a method, so Python calls `r.state()`; every other
// field is a property and is read without parentheses, as in `r.factors`.
ClassSpec reglage_results_spec() {
  using R = ReglageResult;
  return {.name = "ReglageResults",
          .doc = "Result of `Model.solve_reglage` (`brasquel.ReglageResults`): the tuned factors,\n"
                 "the measured targets and the convergence record.",
          .methods = {reader<R, kState>()},
          .getters = {
              property<R, factors>("factors", "One converged factor per unknown, in `unknowns` order."),
              property<R, observables>("observables",
                                       "One measured value per target, on the re-analysed state."),
              property<R, objective>("objective", "The chosen norm of the weighted factors."),
              property<R, iterations>("iterations",
                                      "Outer passes, each one optimisation and one re-analysis."),
              property<R, max_violation>("max_violation", "Final maximum scaled constraint violation."),
              property<R, violation_trace>("violation_trace",
                                           "Maximum scaled violation after each re-analysis."),
              property<R, bound_multipliers>(
                  "bound_multipliers", "Net bound multiplier per unknown; positive when the upper bound is active."),
              property<R, target_multipliers>(
                  "target_multipliers",
                  "Multiplier per target (mu_upper - mu_lower for a range); positive when the upper\n"
                  "side is active."),
              property<R, kkt>("kkt",
                               "(stationarity, primal, dual, complementarity) residuals of the last\n"
                               "optimisation.")}};
}

}  // namespace

// The one accessor other code uses to reach the Python class for `ReglageResult`.
ClassDef& reglage_results_class() { return class_def<ReglageResult, reglage_results_spec>(); }

}  // namespace brasquel
