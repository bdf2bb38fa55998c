// `Model.solve_deck_camber` and its `CamberResults`: the fabrication camber that brings the
// dead-load deformed deck to a target profile.
#include <string>
#include <variant>
#include <vector>

#include "analysis_options.hpp"
#include "brq_analysis/suspension/deck_camber.hpp"
#include "brq_analysis/suspension/suspension_error.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/nonlinear.hpp"
#include "brq_py/results.hpp"
#include "model_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace susp = brq_analysis::suspension;
using susp::CamberSolution;

using TargetItem = std::pair<std::int64_t, double>;

TargetItem target_item(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 2);
  return {convert::i64(items[0]), convert::f64(items[1])};
}
std::vector<TargetItem> target_list(PyObject* object) { return convert::list(object, target_item); }

Ref solve_deck_camber(const PyModel& self, const std::vector<TargetItem>& items, std::uint64_t max_iterations,
                      double tol_dev_rel, std::uint64_t inner_max_iterations, double inner_tol_rel,
                      std::uint64_t inner_substeps) {
  std::vector<susp::CamberTarget> targets;
  targets.reserve(items.size());
  for (const auto& [node, z] : items) targets.push_back({node, z});
  susp::CamberOptions options;
  options.inner = cable_static_options(inner_max_iterations, inner_tol_rel, inner_substeps);
  options.max_iterations = saturated_u32(max_iterations);
  options.tol_dev_rel = tol_dev_rel;
  return make_instance(camber_results_class(), engine_call<susp::SuspensionError>("camber failed: ", [&] {
                         return susp::solve_deck_camber(self.model, targets, options);
                       }));
}
constexpr Method kSolveDeckCamber{
    Sig{"solve_deck_camber", arg("targets", target_list), u64("max_iterations", 30), f64("tol_dev_rel", 1e-9),
        u64("inner_max_iterations", 60), f64("inner_tol_rel", 1e-10), u64("inner_substeps", 1)},
    &solve_deck_camber,
    "Fabrication camber: vertical offsets of the `(node, z)` targets until the dead-load deformed\n"
    "profile meets them. A model with cables is re-solved with cable statics at every pass and its\n"
    "offsets updated by Newton on the cables' camber sensitivity; a frame-only model is re-solved\n"
    "linearly and each offset moved by minus its deviation. Returns `CamberResults`."};

const brq_analysis::StaticResults& frame_results(const CamberSolution& self) {
  if (const auto* cable = std::get_if<brq_analysis::cable_static::CableStaticResults>(&self.state)) {
    return cable->results;
  }
  return std::get<brq_analysis::StaticResults>(self.state);
}

Ref results(const CamberSolution& self) { return make_results(frame_results(self)); }
constexpr Method kResults{Sig{"results"}, &results,
                          "A new `Results` holding a copy of the dead-load case at the converged camber."};

Ref camber(const CamberSolution& self) { return values::f64_list(self.camber); }
Ref deviations(const CamberSolution& self) { return values::f64_list(self.deviations); }
Ref deviation_trace(const CamberSolution& self) { return values::f64_list(self.deviation_trace); }
Ref max_deviation(const CamberSolution& self) { return values::f64(self.max_deviation); }
Ref span_scale(const CamberSolution& self) { return values::f64(self.span_scale); }
Ref iterations(const CamberSolution& self) { return values::u64(self.iterations); }
Ref state_kind(const CamberSolution& self) {
  return values::text(self.state.index() == 0 ? "cable" : "linear");
}

ClassSpec camber_spec() {
  using C = CamberSolution;
  return {.name = "CamberResults",
          .doc = "Converged deck camber (`brasquel.CamberResults`).",
          .methods = {reader<C, kResults>()},
          .getters = {property<C, camber>("camber", "Vertical offset per target, positive when fabricated high."),
                      property<C, deviations>("deviations", "Deformed z minus target z, per target."),
                      property<C, max_deviation>("max_deviation", "Largest |deviation| of the final state."),
                      property<C, span_scale>("span_scale", "Length the tolerance is taken against."),
                      property<C, iterations>("iterations", "Camber updates performed."),
                      property<C, deviation_trace>("deviation_trace",
                                                   "Largest deviation after each equilibrium solve."),
                      property<C, state_kind>("state_kind", "\"cable\" or \"linear\": the solve that gave the state.")}};
}

}  // namespace

ClassDef& camber_results_class() { return class_def<CamberSolution, camber_spec>(); }

std::vector<PyMethodDef> model_camber_methods() { return {reader<PyModel, kSolveDeckCamber>()}; }

}  // namespace brasquel
