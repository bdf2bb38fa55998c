// The `Results` class: point queries on the solved cases, combinations and envelopes.
//
// Every method takes shared access only; checks run in the order conversion, word, case and bar
// lookup, engine call.
#include "brq_py/results.hpp"

#include <array>
#include <utility>
#include <vector>

#include "brq_analysis/output/contrg.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/words.hpp"
#include "combination_factors.hpp"

namespace brasquel {

// Implements the Python `Results` class over one engine `StaticResults`. Point queries turn a DOF
// or component word into an index, find the case and the entity, and return a Python float.
// `combine` and `envelope` convert nested Python lists into `Combination` terms and reject any
// non-finite coefficient before the engine runs. They then call the engine through `engine_call`
// and wrap the returned results in a new `Results` via `make_results`. `bar_forces` is the shared
// lookup the bar queries use. The spec joins this file's methods with the table, CONTRG and
// envelope method lists built in their own files.
brq_analysis::BarForces PyResults::bar_forces(std::size_t case_index, std::int64_t bar) const {
  // The case range is checked before the bar lookup, so a bad case is reported as out of range
  // rather than as a missing bar.
  if (case_index >= results.cases.size()) {
    throw TextError(brq_model::fmt("case {} out of range", static_cast<std::uint64_t>(case_index)));
  }
  // An empty `FoundBar` means the case exists but holds no record for this bar id.
  const brq_analysis::FoundBar record = results.bar_record(case_index, bar);
  if (!record) throw TextError(brq_model::fmt("no bar {} in results", bar));
  return *record;
}

Ref make_results(brq_analysis::StaticResults results) {
  return make_instance(results_class(), PyResults{std::move(results)});
}

namespace {

Ref float_result(double value) { return checked(PyFloat_FromDouble(value)); }

// The `case` argument: a 0-based position, 0 when omitted.
constexpr auto kCase = u64("case", 0);

// --- point queries -----------------------------------------------------------------------------

template <bool Reaction>
Ref node_value(const PyResults& self, std::int64_t node, const std::string& dof_word,
               std::uint64_t case_index) {
  // The word is converted first, so an unknown DOF word fails before the node or the case is
  // looked at.
  const std::size_t dof = brq_model::dof_index(dof_word);
  // The template flag picks the engine accessor at compile time, so `node_disp` and `reaction`
  // share one body.
  const std::optional<double> value = Reaction ? self.results.reaction(case_index, node, dof)
                                               : self.results.node_disp(case_index, node, dof);
  // Whatever made the engine return no value, the message names both the node and the case, for
  // example "no result for node 7 case 5".
  if (!value) throw TextError(brq_model::fmt("no result for node {} case {}", node, case_index));
  return float_result(*value);
}
// Instantiated with `false`, so it reads displacements.
constexpr Method kNodeDisp{
    Sig{"node_disp", i64("node"), str("dof"), kCase}, &node_value<false>,
    "Displacement component (`\"dx\"`..`\"rz\"`) at a node, for a load case (default 0)."};
// Instantiated with `true`, so it reads reactions.
constexpr Method kReaction{
    Sig{"reaction", i64("node"), str("dof"), kCase}, &node_value<true>,
    "Reaction component (`\"dx\"`..`\"rz\"`) at a node, for a load case (default 0)."};

Ref bar_force_at(const PyResults& self, std::int64_t bar, const std::string& comp_word, double xi,
                 std::uint64_t case_index) {
  // The order is component word, then case and bar through `bar_forces`, then `force_at` at `xi`.
  const std::size_t comp = brq_model::component_index(comp_word);
  return float_result(self.bar_forces(case_index, bar).force_at(comp, xi));
}
constexpr Method kBarForceAt{
    Sig{"bar_force_at", i64("bar"), str("comp"), f64("xi"), kCase}, &bar_force_at,
    "Internal force component (`\"N\"`..`\"Mz\"`) at a study section `xi \u2208 [0,1]` on a bar, for a load case\n"
    "(default 0), by exact EFFORT recovery (see `BarForces::force_at`).\n"
    "Sign convention: returns the internal tension-positive axial `N` (N < 0 in compression), not the\n"
    "RESU compression-positive convention; the Python API exposes the internal FE convention throughout."};

Ref bar_disp_at(const PyResults& self, std::int64_t bar, const std::string& dof_word, double xi,
                std::uint64_t case_index) {
  const std::size_t dof = brq_model::dof_index(dof_word);
  // `local_disp_at` returns the local displacement components at `xi`; the DOF index picks one of
  // them.
  return float_result(self.bar_forces(case_index, bar).local_disp_at(xi)[dof]);
}
constexpr Method kBarDispAt{
    Sig{"bar_disp_at", i64("bar"), str("dof"), f64("xi"), kCase}, &bar_disp_at,
    "Local-frame displacement component (`\"dx\"`..`\"rz\"`) at a study section `xi \u2208 [0,1]` on a bar, for\n"
    "a load case (default 0), by DEPLA recovery (see `BarForces::local_disp_at`)."};

Ref generalized_stress_at(const PyResults& self, std::int64_t bar,
                          const std::array<double, 6>& coeffs, double constant, double xi,
                          std::uint64_t case_index) {
  // The const reference binds to the record returned by value, which keeps it alive until the end
  // of the statement.
  const brq_analysis::BarForces& record = self.bar_forces(case_index, bar);
  // The weights are applied to the forces at `xi`: coeffs [2,0,0,0,0,0.5] with constant 1, on N=10
  // and Mz=4, give 1 + 20 + 2 = 23.
  return float_result(brq_analysis::output::generalized_stress(coeffs, constant, record.forces_at(xi)));
}
constexpr Method kGeneralizedStressAt{
    Sig{"generalized_stress_at", i64("bar"), f64_array<6>("coeffs"), f64("constant", 0.0),
        f64("xi", 0.0), kCase},
    &generalized_stress_at,
    "Generalized stress (CONTRG) at relative abscissa `xi` of a bar, for a load case (default 0):\n"
    "`constant + \u03a3 coeffs[k] \u00b7 F[k]` over the EFFORT internal forces `[N, Ty, Tz, Mx, My, Mz]`\n"
    "(tension-positive), `coeffs` being the six weights `[cfn, cfty, cftz, cfmx, cfmy, cfmz]`. `xi`\n"
    "is not clamped. Bit-identical to the section machinery's value."};

// --- derived results ---------------------------------------------------------------------------

// One (case position, coefficient) term: an exact 2-tuple.
brq_analysis::CombinationTerm term_of(PyObject* object) {
  // Requires exactly two items: (1, 1.35) gives case 1 with coefficient 1.35. Here a case index is
  // only converted; the engine checks its range.
  const std::vector<PyObject*> items = convert::tuple_items(object, 2);
  brq_analysis::CombinationTerm term;
  term.case_index = convert::u64(items[0]);
  term.coefficient = convert::f64(items[1]);
  return term;
}

// Nesting: `terms_of` converts one list of term tuples into a combination, and `combos_of`
// converts a list of such lists.
brq_analysis::Combination terms_of(PyObject* object) { return convert::list(object, term_of); }
std::vector<brq_analysis::Combination> combos_of(PyObject* object) {
  return convert::list(object, terms_of);
}

Ref combine(const PyResults& self, const brq_analysis::Combination& terms) {
  // Every coefficient is checked before any engine work, and the error names the index of the
  // offending term.
  for (std::size_t k = 0; k < terms.size(); ++k)
    require_finite_factor(terms[k].coefficient, "combine", "coefficient", "term {}", k);
  std::optional<brq_analysis::StaticResults> combined =
      engine_call<brq_analysis::CombinationOverflow>("combine: ", [&] { return self.results.combination(terms); });
  // The engine signals an out-of-range case index by returning an empty optional, which becomes
  // this `TextError`.
  if (!combined) throw TextError("combine: a case index is out of range");
  return make_results(std::move(*combined));
}
constexpr Method kCombine{
    Sig{"combine", arg("terms", terms_of)}, &combine,
    "Linear combination (`COMB`) of load cases: `terms` is a list of `(case_index, coefficient)`.\n"
    "Returns a new `Results` with the combination as its single case (index 0)."};

Ref envelope(const PyResults& self, const std::vector<brq_analysis::Combination>& combos) {
  // Every term of every combination is checked first, and the message gives both the term index
  // and the combination index.
  for (std::size_t c = 0; c < combos.size(); ++c)
    for (std::size_t k = 0; k < combos[c].size(); ++k)
      require_finite_factor(combos[c][k].coefficient, "envelope", "coefficient", "term {} of combination {}", k, c);
  std::optional<brq_analysis::StaticResults> bounds =
      engine_call<brq_analysis::CombinationOverflow>("envelope: ", [&] { return self.results.envelope(combos); });
  // The engine returns empty for any of three causes, so the message lists all three.
  if (!bounds) {
    throw TextError(
        "envelope: a case index is out of range, a source is non-superposable, or no combos given");
  }
  return make_results(std::move(*bounds));
}
constexpr Method kEnvelope{
    Sig{"envelope", arg("combos", combos_of)}, &envelope,
    "Pointwise per-component min/max **envelope** (`ENV`) over a list of linear combinations: `combos` is\n"
    "a list of combinations, each a list of `(case_index, coefficient)` terms. Returns a new `Results`\n"
    "whose **case 0 is the per-component MIN** and **case 1 the per-component MAX**. A plain ENV of cases\n"
    "is one single-term combo per source; a favourable/unfavourable ENV COMB is the envelope over its\n"
    "corner combinations (so the interval is exact). The min/max are on the raw stored components, so a\n"
    "node displacement / reaction has meaningful case-0=min / case-1=max labels; a bar END force (read\n"
    "through a sign-transforming accessor) is bracketed by the two cases as a set (take `min`/`max` over\n"
    "both). Raises `ValueError` on an out-of-range index / empty combo list."};

// `join` concatenates the four method lists; every method here is registered as a reader and none
// changes the results.
ClassSpec results_spec() {
  return {.name = "Results",
          .doc = "Static-analysis results (`brasquel.Results`).",
          .methods = join({{reader<PyResults, kNodeDisp>(), reader<PyResults, kReaction>(),
                            reader<PyResults, kCombine>(), reader<PyResults, kEnvelope>(),
                            reader<PyResults, kBarForceAt>(), reader<PyResults, kBarDispAt>(),
                            reader<PyResults, kGeneralizedStressAt>()},
                           results_table_methods(),
                           results_contrg_methods(),
                           results_envelope_methods()})};
}

}  // namespace

ClassDef& results_class() { return class_def<PyResults, results_spec>(); }

}  // namespace brasquel
