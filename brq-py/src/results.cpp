// The `Results` class: point queries on the solved cases, combinations and envelopes.
//
// Every method takes shared access only; checks run in the order conversion, word, case and bar
// lookup, engine call.
#include "brq_py/results.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "brq_model/number_text.hpp"
#include "brq_py/words.hpp"

namespace brasquel {

const brq_analysis::BarForces& PyResults::bar_forces(const brq_analysis::StaticResults& results,
                                                     std::size_t case_index, std::int64_t bar) {
  if (case_index >= results.cases.size()) {
    throw TextError(brq_model::fmt("case {} out of range", static_cast<std::uint64_t>(case_index)));
  }
  for (const brq_analysis::BarForces& record : results.cases[case_index].bar_forces) {
    if (record.bar == bar) return record;
  }
  throw TextError(brq_model::fmt("no bar {} in results", bar));
}

Ref make_results(brq_analysis::StaticResults results) {
  return make_instance(results_class(), PyResults{std::move(results)});
}

namespace {

std::vector<PyMethodDef (*)()>& hooked_methods() {
  static std::vector<PyMethodDef (*)()> makers;
  return makers;
}

constexpr std::array<std::string_view, 11> kMethodOrder{
    "node_disp",    "reaction",     "combine",     "envelope",
    "bar_force_at", "bar_disp_at",  "generalized_stress_at", "table",
    "contrg_table", "eval_node_envelope", "eval_effort_envelope"};

std::size_t rank_of(const PyMethodDef& def) {
  const auto it = std::find(kMethodOrder.begin(), kMethodOrder.end(), std::string_view(def.ml_name));
  return static_cast<std::size_t>(it - kMethodOrder.begin());
}

Ref float_result(double value) { return checked(PyFloat_FromDouble(value)); }

const brq_analysis::StaticResults& held(const ResultsBox& self) { return self.value.results; }

// The `case` argument: a 0-based position, 0 when omitted.
std::uint64_t case_arg(const Args& a, std::size_t i) {
  return a.omitted(i) ? 0 : a.with_note(i, convert::u64);
}

// --- point queries -----------------------------------------------------------------------------

constexpr Signature kNodeDisp{"node_disp", {req("node"), req("dof"), opt("case", "0")}};
constexpr Signature kReaction{"reaction", {req("node"), req("dof"), opt("case", "0")}};

template <bool Reaction>
Ref node_value(ResultsBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const std::int64_t node = a.i64(0);
  const std::string dof_word = a.str(1);
  const std::uint64_t case_index = case_arg(a, 2);
  const std::size_t dof = dof_index(dof_word);
  const std::optional<double> value =
      Reaction ? held(self).reaction(case_index, node, dof) : held(self).node_disp(case_index, node, dof);
  if (!value) throw TextError(brq_model::fmt("no result for node {} case {}", node, case_index));
  return float_result(*value);
}

constexpr Signature kBarForceAt{"bar_force_at",
                                {req("bar"), req("comp"), req("xi"), opt("case", "0")}};
Ref bar_force_at(ResultsBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const std::int64_t bar = a.i64(0);
  const std::string comp_word = a.str(1);
  const double xi = a.f64(2);
  const std::uint64_t case_index = case_arg(a, 3);
  const std::size_t comp = parse_component(comp_word);
  return float_result(PyResults::bar_forces(held(self), case_index, bar).force_at(comp, xi));
}

constexpr Signature kBarDispAt{"bar_disp_at",
                               {req("bar"), req("dof"), req("xi"), opt("case", "0")}};
Ref bar_disp_at(ResultsBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const std::int64_t bar = a.i64(0);
  const std::string dof_word = a.str(1);
  const double xi = a.f64(2);
  const std::uint64_t case_index = case_arg(a, 3);
  const std::size_t dof = dof_index(dof_word);
  return float_result(PyResults::bar_forces(held(self), case_index, bar).local_disp_at(xi)[dof]);
}

// --- derived results ---------------------------------------------------------------------------

// One (case position, coefficient) term: an exact 2-tuple.
brq_analysis::CombinationTerm term_of(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 2);
  brq_analysis::CombinationTerm term;
  term.case_index = convert::u64(items[0]);
  term.coefficient = convert::f64(items[1]);
  return term;
}

brq_analysis::Combination terms_of(PyObject* object) { return convert::list(object, term_of); }

constexpr Signature kCombine{"combine", {req("terms")}};
Ref combine(ResultsBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const brq_analysis::Combination terms = a.with_note(0, terms_of);
  std::optional<brq_analysis::StaticResults> combined = held(self).combination(terms);
  if (!combined) throw TextError("combine: a case index is out of range");
  return make_results(std::move(*combined));
}

constexpr Signature kEnvelope{"envelope", {req("combos")}};
Ref envelope(ResultsBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const std::vector<brq_analysis::Combination> combos =
      a.with_note(0, [](PyObject* o) { return convert::list(o, terms_of); });
  std::optional<brq_analysis::StaticResults> bounds = held(self).envelope(combos);
  if (!bounds) {
    throw TextError(
        "envelope: a case index is out of range, a source is non-superposable, or no combos given");
  }
  return make_results(std::move(*bounds));
}

// --- docstrings and the class ------------------------------------------------------------------

constexpr const char* kEnvelopeDoc =
    "Pointwise per-component min/max **envelope** (`ENV`) over a list of linear combinations: `combos` is\n"
    "a list of combinations, each a list of `(case_index, coefficient)` terms. Returns a new `Results`\n"
    "whose **case 0 is the per-component MIN** and **case 1 the per-component MAX**. A plain ENV of cases\n"
    "is one single-term combo per source; a favourable/unfavourable ENV COMB is the envelope over its\n"
    "corner combinations (so the interval is exact). The min/max are on the raw stored components, so a\n"
    "node displacement / reaction has meaningful case-0=min / case-1=max labels; a bar END force (read\n"
    "through a sign-transforming accessor) is bracketed by the two cases as a set (take `min`/`max` over\n"
    "both). Raises `ValueError` on an out-of-range index / empty combo list.";

constexpr const char* kBarForceAtDoc =
    "Internal force component (`\"N\"`..`\"Mz\"`) at a study section `xi \u2208 [0,1]` on a bar, for a load case\n"
    "(default 0), by exact EFFORT recovery (see `BarForces::force_at`).\n"
    "Sign convention: returns the internal tension-positive axial `N` (N < 0 in compression), not the\n"
    "RESU compression-positive convention; the Python API exposes the internal FE convention throughout.";

constexpr const char* kBarDispAtDoc =
    "Local-frame displacement component (`\"dx\"`..`\"rz\"`) at a study section `xi \u2208 [0,1]` on a bar, for\n"
    "a load case (default 0), by DEPLA recovery (see `BarForces::local_disp_at`).";

PyMethodDef* results_methods() {
  static std::vector<PyMethodDef> table = [] {
    std::vector<PyMethodDef> defs{
        method<PyResults, node_value<false>, kNodeDisp>(
            "Displacement component (`\"dx\"`..`\"rz\"`) at a node, for a load case (default 0)."),
        method<PyResults, node_value<true>, kReaction>(
            "Reaction component (`\"dx\"`..`\"rz\"`) at a node, for a load case (default 0)."),
        method<PyResults, combine, kCombine>(
            "Linear combination (`COMB`) of load cases: `terms` is a list of `(case_index, coefficient)`.\n"
            "Returns a new `Results` with the combination as its single case (index 0)."),
        method<PyResults, envelope, kEnvelope>(kEnvelopeDoc),
        method<PyResults, bar_force_at, kBarForceAt>(kBarForceAtDoc),
        method<PyResults, bar_disp_at, kBarDispAt>(kBarDispAtDoc),
    };
    for (PyMethodDef (*make)() : hooked_methods()) defs.push_back(make());
    std::stable_sort(defs.begin(), defs.end(), [](const PyMethodDef& x, const PyMethodDef& y) {
      const std::size_t rx = rank_of(x);
      const std::size_t ry = rank_of(y);
      if (rx != ry) return rx < ry;
      return rx == kMethodOrder.size() && std::strcmp(x.ml_name, y.ml_name) < 0;
    });
    defs.push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
    return defs;
  }();
  return table.data();
}

void describe_results(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<PyResults>(slots, spec, "Static-analysis results (`brasquel.Results`).");
  slots.push_back({Py_tp_methods, results_methods()});
}

}  // namespace

bool add_results_method(PyMethodDef (*make)()) {
  hooked_methods().push_back(make);
  return true;
}

ClassDef& results_class() {
  static ClassDef def{"Results", false, &describe_results};
  return def;
}

}  // namespace brasquel
