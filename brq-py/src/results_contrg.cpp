// `Results.contrg_table`: the normal stress (CONTRG) at fibre points of every bar end.
#include <map>
#include <string>
#include <vector>

#include "brq_analysis/output/contrg.hpp"
#include "brq_py/report.hpp"
#include "brq_py/results.hpp"
#include "brq_py/words.hpp"

namespace brasquel {

namespace {

namespace output = brq_analysis::output;

// Adds `contrg_table` to `Results`. It converts a list of `(label, y, z)` fibres and a dict of bar
// id to `(sx, iy, iz)` into engine types, and parses the end word. It then calls `resu_contrg` on
// the held results and wraps the returned table as a `ResuTable`. `results_contrg_methods` gives
// this single method to the `Results` spec.
output::ContrgFibre fibre(PyObject* object) {
  // Each fibre must be an exact 3-tuple; any other length fails in `tuple_items`.
  const std::vector<PyObject*> items = convert::tuple_items(object, 3);
  return output::ContrgFibre{convert::str(items[0]), convert::f64(items[1]), convert::f64(items[2])};
}
std::vector<output::ContrgFibre> fibres_of(PyObject* object) { return convert::list(object, fibre); }

using Sections = std::map<std::int64_t, output::ContrgSection>;

// `PyDict_Check` accepts a dict or a dict subclass; any other mapping type is rejected here.
Sections props_by_bar(PyObject* object) {
  if (!PyDict_Check(object)) convert::type_error(object, "PyDict");
  // A snapshot of the items: converting a key or value may run Python code that edits the dict.
  Ref items = checked(PyDict_Items(object));
  Sections out;
  // `PyDict_Items` yields (key, value) pairs, so item 0 is the bar id and item 1 the property
  // triple.
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.get()); ++i) {
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    const std::int64_t bar = convert::i64(PyTuple_GET_ITEM(pair, 0));
    const std::vector<PyObject*> values = convert::tuple_items(PyTuple_GET_ITEM(pair, 1), 3);
    // Assigning by key keeps the last pair whose key converts to a given id.
    out[bar] = output::ContrgSection{convert::f64(values[0]), convert::f64(values[1]),
                                     convert::f64(values[2])};
  }
  return out;
}

Ref contrg_table(const PyResults& self, const std::vector<output::ContrgFibre>& fibres,
                 const Sections& sections, std::uint64_t case_index, const std::string& end_word) {
  // The end word is parsed before any stress is computed, so a bad word fails before the table is
  // built.
  const brq_analysis::BarEnd end = parse_end(end_word);
  return make_resu_table(output::resu_contrg(self.results, fibres, sections, case_index, end));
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

// Registered as a reader; it only reads the held results.
std::vector<PyMethodDef> results_contrg_methods() { return {reader<PyResults, kContrgTable>()}; }

}  // namespace brasquel
