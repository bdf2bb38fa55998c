// `Results.generalized_stress_at` and `Results.contrg_table`: generalized stresses (CONTRG), a
// weighted sum of the internal forces at a section, and the normal stress at fibre points of
// every bar end.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "brq_analysis/output/output_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/report.hpp"
#include "brq_py/results.hpp"
#include "brq_py/words.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace output = brq_analysis::output;

std::size_t case_arg(const Args& a, std::size_t i) {
  return a.omitted(i) ? 0 : a.with_note(i, convert::u64);
}

constexpr Signature kGeneralizedStressAt{
    "generalized_stress_at",
    {req("bar"), req("coeffs"), opt("constant", "0.0"), opt("xi", "0.0"), opt("case", "0")}};
Ref generalized_stress_at(ResultsBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const std::int64_t bar = a.i64(0);
  const std::array<double, 6> coeffs = a.f64_array<6>(1);
  const double constant = a.f64_or(2, 0.0);
  const double xi = a.f64_or(3, 0.0);
  const std::size_t case_index = case_arg(a, 4);
  const brq_analysis::BarForces& record = PyResults::bar_forces(self.value.results, case_index, bar);
  const std::array<double, 6> forces = record.forces_at(xi);
  // Left to right, each product rounded before it is added; the constant comes last.
  double sum = coeffs[0] * forces[0];
  for (std::size_t k = 1; k < 6; ++k) sum += coeffs[k] * forces[k];
  return values::f64(constant + sum);
}

struct Fibre {
  std::string label;
  double y = 0.0;
  double z = 0.0;
};

Fibre fibre(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 3);
  return Fibre{convert::str(items[0]), convert::f64(items[1]), convert::f64(items[2])};
}

struct SectionProps {
  double sx = 0.0;
  double iy = 0.0;
  double iz = 0.0;
};

std::map<std::int64_t, SectionProps> props_by_bar(PyObject* object) {
  if (!PyDict_Check(object)) convert::type_error(object, "PyDict");
  // A snapshot of the items: converting a key or value may run Python code that edits the dict.
  Ref items = checked(PyDict_Items(object));
  std::map<std::int64_t, SectionProps> out;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.get()); ++i) {
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    const std::int64_t bar = convert::i64(PyTuple_GET_ITEM(pair, 0));
    const std::vector<PyObject*> values = convert::tuple_items(PyTuple_GET_ITEM(pair, 1), 3);
    out[bar] = SectionProps{convert::f64(values[0]), convert::f64(values[1]), convert::f64(values[2])};
  }
  return out;
}

// σ = N/Sx + My·z/Iy − Mz·y/Iz; a zero property drops its term.
double normal_stress(const Fibre& f, const SectionProps& p, double n, double my, double mz) {
  double sigma = p.sx != 0.0 ? n / p.sx + 0.0 : 0.0;
  if (p.iy != 0.0) sigma = (f.z * my) / p.iy + sigma;
  if (p.iz != 0.0) sigma = sigma - (f.y * mz) / p.iz;
  return sigma;
}

output::ResuTable build_contrg_table(const brq_analysis::StaticResults& results,
                                     const std::vector<Fibre>& fibres,
                                     const std::map<std::int64_t, SectionProps>& props,
                                     std::size_t case_index, BarEnd end) {
  if (case_index >= results.cases.size()) {
    throw output::OutputError::case_out_of_range(case_index, results.cases.size());
  }
  const brq_analysis::CaseResult& result = results.cases[case_index];
  output::ResuTable table;
  table.keyword = output::ResuKeyword::Contrg;
  table.case_index = case_index;
  for (const Fibre& f : fibres) table.columns.push_back(f.label);
  for (std::int64_t bar : output::ordered_bar_ids(result)) {
    const brq_analysis::BarForces* record = nullptr;
    for (const brq_analysis::BarForces& candidate : result.bar_forces) {
      if (candidate.bar == bar) {
        record = &candidate;
        break;
      }
    }
    const auto entry = props.find(bar);
    if (record == nullptr || entry == props.end()) throw output::OutputError::unknown_bar(bar);
    const std::array<double, 6> forces = record->end_forces(end);
    const double n = forces[0], my = forces[4], mz = forces[5];
    output::ResuRow row;
    row.label = brq_model::fmt("bar {}", bar);
    for (const Fibre& fib : fibres) row.values.push_back(normal_stress(fib, entry->second, n, my, mz));
    table.rows.push_back(std::move(row));
  }
  return table;
}

constexpr Signature kContrgTable{
    "contrg_table",
    {req("fibres"), req("props_by_bar"), opt("case", "0"), opt("end", "\"origin\"")}};
Ref contrg_table(ResultsBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const std::vector<Fibre> fibres =
      a.with_note(0, [](PyObject* object) { return convert::list(object, fibre); });
  const auto props = a.with_note(1, props_by_bar);
  const std::size_t case_index = case_arg(a, 2);
  const std::string end_word = a.str_or(3, "origin");
  const BarEnd end = parse_end(end_word);
  return make_resu_table(build_contrg_table(self.value.results, fibres, props, case_index, end));
}

constexpr const char* kGeneralizedStressAtDoc =
    "Generalized stress (CONTRG) at relative abscissa `xi` of a bar, for a load case (default 0):\n"
    "`constant + \u03a3 coeffs[k] \u00b7 F[k]` over the EFFORT internal forces `[N, Ty, Tz, Mx, My, Mz]`\n"
    "(tension-positive), `coeffs` being the six weights `[cfn, cfty, cftz, cfmx, cfmy, cfmz]`. `xi`\n"
    "is not clamped. Bit-identical to the section machinery's value.";

constexpr const char* kContrgTableDoc =
    "**F7 RESU CONTRG** \u2014 normal stresses at fibre points of every bar end, as a `ResuTable`.\n"
    "`fibres` is a list of `(label, y, z)`; `props_by_bar` maps every bar id of the case to\n"
    "`(sx, iy, iz)`. Per fibre, `\u03c3 = N/Sx + My\u00b7z/Iy \u2212 Mz\u00b7y/Iz` from the internal forces at `end`\n"
    "(`\"origin\"` or `\"extremity\"`, `N` tension-positive); a zero property drops its term. Rows are\n"
    "`\"bar {id}\"` in ascending id order; a bar without props raises.";

[[maybe_unused]] const bool stress_registered = add_results_method([] {
  return method<PyResults, generalized_stress_at, kGeneralizedStressAt>(kGeneralizedStressAtDoc);
});
[[maybe_unused]] const bool table_registered = add_results_method(
    [] { return method<PyResults, contrg_table, kContrgTable>(kContrgTableDoc); });

}  // namespace

}  // namespace brasquel
