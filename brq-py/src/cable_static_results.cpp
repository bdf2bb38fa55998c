// `CableStaticResults`: a converged cable-static state (frame results, cable channel, iterations),
// and `CablePhaseState`, the per-cable state of a cable-aware staging run.
#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_py/nonlinear.hpp"
#include "brq_py/results.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::cable_static::CableForceRecord;
using brq_analysis::cable_static::CableStaticResults;
using brq_analysis::phasing::CablePhaseState;

Ref results(const CableStaticResults& self) { return make_results(self.results); }
constexpr Method kResults{Sig{"results"}, &results,
                          "A new `Results` holding a copy of the single non-superposable case."};

Ref u_full(const CableStaticResults& self) {
  if (self.results.cases.empty()) return values::f64_list(std::vector<double>{});
  return values::f64_list(self.results.cases.front().u_full);
}
constexpr Method kUFull{Sig{"u_full"}, &u_full,
                        "Global displacements of case 0, six per node in creation order: the warm\n"
                        "start of `Model.solve_cable_static_about`."};

Ref cable_forces(const CableStaticResults& self) {
  return values::list_of(self.cable_forces, [](const CableForceRecord& c) {
    return values::tuple(values::i64(c.cable_id), values::f64_tuple(c.f1), values::f64_tuple(c.f2),
                         values::f64(c.h), values::f64(c.t1), values::f64(c.t2),
                         values::text(c.regime == brq_cable::kernel::CableRegime::LinearSurrogate
                                          ? "linear_surrogate"
                                          : "exact"),
                         values::boolean(c.taut_series));
  });
}
constexpr Method kCableForces{
    Sig{"cable_forces"}, &cable_forces,
    "One `(cable_id, f1, f2, h, t1, t2, regime, taut_series)` per cable in model order; f1 and f2\n"
    "are the global forces of the cable on its anchors."};

Ref iterations(const CableStaticResults& self) { return values::u64(self.iterations); }

ClassSpec results_spec() {
  using C = CableStaticResults;
  return {.name = "CableStaticResults",
          .doc = "Converged cable-static equilibrium (`brasquel.CableStaticResults`). Not superposable.",
          .methods = {reader<C, kResults>(), reader<C, kUFull>(), reader<C, kCableForces>()},
          .getters = {property<C, iterations>("iterations", "Newton iterations over all substeps.")}};
}

Ref cable(const CablePhaseState& self) { return values::i64(self.cable); }
Ref l0(const CablePhaseState& self) { return values::f64(self.l0); }
Ref h(const CablePhaseState& self) { return values::f64(self.h); }
Ref t1(const CablePhaseState& self) { return values::f64(self.t1); }
Ref t2(const CablePhaseState& self) { return values::f64(self.t2); }

Ref force_anchor1(const CablePhaseState& self) { return values::f64_tuple(self.force_anchor1); }
constexpr Method kForceAnchor1{Sig{"force_anchor1"}, &force_anchor1,
                               "Global force `(fx, fy, fz)` of the cable on anchor 1."};
Ref force_anchor2(const CablePhaseState& self) { return values::f64_tuple(self.force_anchor2); }
constexpr Method kForceAnchor2{Sig{"force_anchor2"}, &force_anchor2,
                               "Global force `(fx, fy, fz)` of the cable on anchor 2."};

ClassSpec phase_state_spec() {
  using C = CablePhaseState;
  return {.name = "CablePhaseState",
          .doc = "State of one cable after a cable-aware staging run (`brasquel.CablePhaseState`).",
          .methods = {reader<C, kForceAnchor1>(), reader<C, kForceAnchor2>()},
          .getters = {property<C, cable>("cable", "Cable element id."),
                      property<C, l0>("l0", "Current unstrained length."),
                      property<C, h>("h", "Horizontal tension component."),
                      property<C, t1>("t1", "Tension at end 1."), property<C, t2>("t2", "Tension at end 2.")}};
}

}  // namespace

ClassDef& cable_static_results_class() { return class_def<CableStaticResults, results_spec>(); }
ClassDef& cable_phase_state_class() { return class_def<CablePhaseState, phase_state_spec>(); }

}  // namespace brasquel
