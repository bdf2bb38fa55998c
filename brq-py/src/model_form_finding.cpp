// `Model.solve_uelm` and `Model.solve_initial_state`: the unstrained lengths (and bar shortenings)
// that bring the dead-load equilibrium to a prescribed shape.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis_options.hpp"
#include "brq_analysis/form_finding/form_finding_error.hpp"
#include "brq_analysis/form_finding/initial_state.hpp"
#include "brq_analysis/form_finding/uelm.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/nonlinear.hpp"
#include "brq_py/words.hpp"
#include "model_methods.hpp"
#include "uelm_span.hpp"

namespace brasquel {

namespace {

namespace ff = brq_analysis::form_finding;

Ref solve_uelm(const PyModel& self, double x_left, double z_left, double x_right, double z_right,
               std::vector<double>& hanger_x, std::vector<double>& hanger_load, std::uint64_t sag_node, double sag,
               double ea, double w, std::vector<std::int64_t>& segment_cables, std::vector<std::int64_t>& cable_nodes,
               std::uint64_t max_passes, double tol_dev_rel, double inner_tol_rel, double inner_newton_tol_rel) {
  const ff::UelmSpan span =
      uelm_span(x_left, z_left, x_right, z_right, std::move(hanger_x), std::move(hanger_load), sag_node, sag, ea, w);
  const ff::UelmMap map{std::move(segment_cables), std::move(cable_nodes)};
  return make_instance(uelm_results_class(), engine_call<ff::FormFindingError>("UELM form finding failed: ", [&] {
                         return ff::solve_uelm(self.model, span, map,
                                               form_finding_options(max_passes, tol_dev_rel, inner_tol_rel,
                                                                    inner_newton_tol_rel, false));
                       }));
}
constexpr Method kSolveUelm{
    Sig{"solve_uelm", f64("x_left"), f64("z_left"), f64("x_right"), f64("z_right"),
        arg("hanger_x", convert::f64_list), arg("hanger_load", convert::f64_list), u64("sag_node"), f64("sag"),
        f64("ea"), f64("w"), arg("segment_cables", convert::i64_list), arg("cable_nodes", convert::i64_list), u64("max_passes", 30),
        f64("tol_dev_rel", 1e-9), f64("inner_tol_rel", 1e-12), f64("inner_newton_tol_rel", 1e-13)},
    &solve_uelm,
    "UELM form finding of an earth-anchored span in the global X-Z plane: closed-form stage 1, then\n"
    "the initial-state Gauss-Newton on the segment lengths until cable statics meets the stage-1\n"
    "profile (`max_passes` caps its steps). `segment_cables` lists the\n"
    "hanger count + 1 cable ids left to right, `cable_nodes` one interior node per hanger.\n"
    "Returns `UelmResults`."};

using UnknownItem = std::pair<std::string, std::int64_t>;
using TargetItem = std::tuple<std::int64_t, std::uint64_t, double>;

UnknownItem unknown_item(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 2);
  return {convert::str(items[0]), convert::i64(items[1])};
}
std::vector<UnknownItem> unknown_list(PyObject* object) { return convert::list(object, unknown_item); }

TargetItem target_item(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 3);
  return {convert::i64(items[0]), convert::u64(items[1]), convert::f64(items[2])};
}
std::vector<TargetItem> target_list(PyObject* object) { return convert::list(object, target_item); }

// Exact, case-sensitive kind words.
std::vector<ff::FormUnknown> form_unknowns(const std::vector<UnknownItem>& items) {
  std::vector<ff::FormUnknown> unknowns;
  unknowns.reserve(items.size());
  for (const auto& [kind, id] : items) {
    if (kind == "cable") {
      unknowns.push_back({ff::FormUnknown::Kind::Cable, id});
    } else if (kind == "bar") {
      unknowns.push_back({ff::FormUnknown::Kind::Bar, id});
    } else {
      throw TextError(brq_model::fmt("unknown kind {}: use \"cable\" or \"bar\"", debug_quoted(kind)));
    }
  }
  return unknowns;
}

Ref solve_initial_state(const PyModel& self, const std::vector<UnknownItem>& unknown_items,
                        const std::vector<TargetItem>& target_items, const std::vector<double>& init,
                        std::uint64_t max_iterations, double tol_dev_rel, bool least_squares, double inner_tol_rel,
                        double inner_newton_tol_rel) {
  const std::vector<ff::FormUnknown> unknowns = form_unknowns(unknown_items);
  std::vector<ff::FormTarget> targets;
  targets.reserve(target_items.size());
  for (const auto& [node, component, value] : target_items) targets.push_back({node, component, value});
  return make_instance(form_finding_results_class(), engine_call<ff::FormFindingError>("form finding failed: ", [&] {
                         return ff::solve_initial_state(self.model, unknowns, targets, init,
                                                        form_finding_options(max_iterations, tol_dev_rel, inner_tol_rel,
                                                                             inner_newton_tol_rel, least_squares));
                       }));
}
constexpr Method kSolveInitialState{
    Sig{"solve_initial_state", arg("unknowns", unknown_list), arg("targets", target_list),
        arg("init", convert::f64_list), u64("max_iterations", 30), f64("tol_dev_rel", 1e-9),
        flag("least_squares", false), f64("inner_tol_rel", 1e-12), f64("inner_newton_tol_rel", 1e-13)},
    &solve_initial_state,
    "Initial-state form finding by Gauss-Newton: `unknowns` are `(\"cable\", id)` unstrained\n"
    "lengths or `(\"bar\", id)` shortenings seeded by `init`; `targets` are `(node, component,\n"
    "value)` absolute final coordinates (component 0 = x, 1 = y, 2 = z). More targets than\n"
    "unknowns need `least_squares=True`. Returns `FormFindingResults`."};

}  // namespace

std::vector<PyMethodDef> model_form_finding_methods() {
  return {reader<PyModel, kSolveUelm>(), reader<PyModel, kSolveInitialState>()};
}

}  // namespace brasquel
