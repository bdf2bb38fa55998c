// `Model.solve_reglage`: the caller's tuples become the tuning's unknown and target records; the
// words are read only after every argument has been converted.
#include <string>
#include <tuple>
#include <vector>

#include "analysis_options.hpp"
#include "brq_analysis/reglage/reglage.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/reglage.hpp"
#include "brq_py/words.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

namespace rg = brq_analysis::reglage;

// (kind, id, weight, lower, upper)
using UnknownItem = std::tuple<std::string, std::int64_t, double, double, double>;
// (kind, a, b, c, lower, upper)
using TargetItem = std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t, double, double>;

UnknownItem unknown_item(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 5);
  return {convert::str(items[0]), convert::i64(items[1]), convert::f64(items[2]), convert::f64(items[3]),
          convert::f64(items[4])};
}
std::vector<UnknownItem> unknown_list(PyObject* object) { return convert::list(object, unknown_item); }

TargetItem target_item(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 6);
  return {convert::str(items[0]), convert::i64(items[1]), convert::i64(items[2]), convert::i64(items[3]),
          convert::f64(items[4]), convert::f64(items[5])};
}
std::vector<TargetItem> target_list(PyObject* object) { return convert::list(object, target_item); }

// Ids stay signed, so that an error names them as given. A negative index (dof, end, component)
// wraps to one beyond every range, which the engine refuses.
std::uint64_t index(std::int64_t value) { return static_cast<std::uint64_t>(value); }

std::vector<rg::UnknownEntry> unknown_entries(const std::vector<UnknownItem>& items) {
  std::vector<rg::UnknownEntry> entries;
  entries.reserve(items.size());
  for (const auto& [kind, key, weight, lower, upper] : items) {
    rg::RegUnknown unknown;
    if (kind == "case") {
      unknown = rg::CaseFactor{key};
    } else if (kind == "cable_l0") {
      unknown = rg::CableL0{key};
    } else {
      throw TextError(brq_model::fmt("unknown kind {}: use \"case\" or \"cable_l0\"", debug_quoted(kind)));
    }
    entries.push_back({unknown, weight, lower, upper});
  }
  return entries;
}

rg::RegObservable observable(const std::string& kind, std::int64_t a, std::int64_t b, std::int64_t c) {
  if (kind == "disp") return rg::Displacement{a, index(b)};
  if (kind == "reaction") return rg::Reaction{a, index(b)};
  if (kind == "bar_force") return rg::BarForce{a, index(b), index(c)};
  if (kind == "cable_tension") return rg::CableTension{a};
  throw TextError(brq_model::fmt(
      "unknown target kind {}: use \"disp\", \"reaction\", \"bar_force\" or \"cable_tension\"",
      debug_quoted(kind)));
}

std::vector<rg::TargetEntry> target_entries(const std::vector<TargetItem>& items) {
  std::vector<rg::TargetEntry> entries;
  entries.reserve(items.size());
  for (const auto& [kind, a, b, c, lower, upper] : items) {
    // Equal bounds are an equality goal; anything else (two NaN bounds included) a range.
    const rg::RegGoal goal = lower == upper ? rg::RegGoal{rg::Equality{lower}} : rg::RegGoal{rg::Range{lower, upper}};
    entries.push_back({goal, observable(kind, a, b, c)});
  }
  return entries;
}

rg::RegNorm objective_norm(const std::string& objective) {
  const std::string word = brq_model::ascii_lower(objective);
  if (word == "l1") return rg::RegNorm::L1;
  if (word == "l2") return rg::RegNorm::L2;
  if (word == "linf") return rg::RegNorm::Linf;
  throw TextError(brq_model::fmt("unknown objective {}: use \"l1\", \"l2\" or \"linf\"", debug_quoted(word)));
}

Ref solve_reglage(const PyModel& self, const std::vector<UnknownItem>& unknown_items,
                  const std::vector<TargetItem>& target_items, const std::string& objective,
                  std::uint64_t max_outer, double tol_drift_rel, double tol_feas_rel, double inner_tol_rel,
                  double inner_newton_tol_rel) {
  const std::vector<rg::UnknownEntry> unknowns = unknown_entries(unknown_items);
  const std::vector<rg::TargetEntry> targets = target_entries(target_items);
  const rg::RegNorm norm = objective_norm(objective);
  const rg::ReglageOptions options =
      reglage_options(max_outer, tol_drift_rel, tol_feas_rel, inner_tol_rel, inner_newton_tol_rel);
  return make_instance(reglage_results_class(), engine_call<rg::ReglageError>("reglage failed: ", [&] {
                         return rg::solve_reglage(self.model, unknowns, targets, norm, options);
                       }));
}
constexpr Method kSolveReglage{
    Sig{"solve_reglage", arg("unknowns", unknown_list), arg("targets", target_list), str("objective", "l2"),
        u64("max_outer", 30), f64("tol_drift_rel", 1e-10), f64("tol_feas_rel", 1e-9), f64("inner_tol_rel", 1e-10),
        f64("inner_newton_tol_rel", 1e-12)},
    &solve_reglage,
    "Tune load-case amplitudes and cable unstrained lengths so that the targets hold, minimising\n"
    "the `objective` norm (\"l1\", \"l2\" or \"linf\") of the weighted factors. `unknowns` are\n"
    "tuples `(kind, id, weight, lower, upper)` with kind \"case\" or \"cable_l0\"; `targets` are\n"
    "tuples `(kind, a, b, c, lower, upper)` with kind \"disp\" (node, dof), \"reaction\" (node,\n"
    "dof), \"bar_force\" (bar, end, component) or \"cable_tension\" (cable); equal bounds make an\n"
    "equality. Returns `ReglageResults`."};

}  // namespace

std::vector<PyMethodDef> model_reglage_methods() { return {reader<PyModel, kSolveReglage>()}; }

}  // namespace brasquel
