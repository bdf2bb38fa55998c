// `Results.contrg_table`: the normal stress (CONTRG) at fibre points of every bar end.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "brq_analysis/output/output_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/report.hpp"
#include "brq_py/results.hpp"
#include "brq_py/words.hpp"

namespace brasquel {

namespace {

namespace output = brq_analysis::output;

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
                                     std::size_t case_index, brq_analysis::BarEnd end) {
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

std::vector<Fibre> fibres_of(PyObject* object) { return convert::list(object, fibre); }

Ref contrg_table(const PyResults& self, const std::vector<Fibre>& fibres,
                 const std::map<std::int64_t, SectionProps>& props, std::uint64_t case_index,
                 const std::string& end_word) {
  const brq_analysis::BarEnd end = parse_end(end_word);
  return make_resu_table(build_contrg_table(self.results, fibres, props, case_index, end));
}
constexpr Method kContrgTable{
    Sig{"contrg_table", arg("fibres", fibres_of), arg("props_by_bar", props_by_bar),
        u64("case", 0), str("end", "origin")},
    &contrg_table,
    "**F7 RESU CONTRG** \u2014 normal stresses at fibre points of every bar end, as a `ResuTable`.\n"
    "`fibres` is a list of `(label, y, z)`; `props_by_bar` maps every bar id of the case to\n"
    "`(sx, iy, iz)`. Per fibre, `\u03c3 = N/Sx + My\u00b7z/Iy \u2212 Mz\u00b7y/Iz` from the internal forces at `end`\n"
    "(`\"origin\"` or `\"extremity\"`, `N` tension-positive); a zero property drops its term. Rows are\n"
    "`\"bar {id}\"` in ascending id order; a bar without props raises."};

}  // namespace

std::vector<PyMethodDef> results_contrg_methods() { return {reader<PyResults, kContrgTable>()}; }

}  // namespace brasquel
