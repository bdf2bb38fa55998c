// `ResuTable`: a read-only RESU / LISTER table and its byte-stable render.
#include <string>

#include "brq_py/report.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using Table = brq_analysis::output::ResuTable;
// Wraps an engine `ResuTable` as a read-only Python `ResuTable`. `keyword`, `columns` and `rows`
// build Python values from the held table each time they are called. `render` returns the table's
// own text, and the `str` slot also uses that function. `make_resu_table` is the entry point that
// `Results.table` and `Results.contrg_table` use to hand a newly built table to Python.
Ref keyword(const Table& self) {
  // The stored keyword is an engine enum value; `keyword_name` turns it into the RESU word shown
  // to Python.
  return values::text(brq_analysis::output::keyword_name(self.keyword));
}
constexpr Method kKeyword{
    Sig{"keyword"}, &keyword,
    "The RESU keyword this table presents (`\"DEPLA\"`/`\"CONTR\"`/`\"CONTRG\"`/`\"PRESS\"`)."};

Ref columns(const Table& self) {
  return values::list_of(self.columns, [](const std::string& c) { return values::text(c); });
}
constexpr Method kColumns{Sig{"columns"}, &columns,
                          "The column labels (component / DOF / fibre headers), in fixed order."};

// Each row becomes a 2-tuple of its label and a float list with one value per column, for example
// ("bar 3", [N, Ty, ...]).
Ref rows(const Table& self) {
  return values::list_of(self.rows, [](const brq_analysis::output::ResuRow& row) {
    return values::tuple(values::text(row.label), values::f64_list(row.values));
  });
}
constexpr Method kRows{Sig{"rows"}, &rows,
                       "The rows as `(entity, [values...])` pairs, in canonical ascending-id order."};

// This function also fills the `str` slot, so `str(table) == table.render()`.
Ref render(const Table& self) { return values::text(self.render()); }
constexpr Method kRender{
    Sig{"render"}, &render,
    "The byte-stable plain-text render of the table (title + header + one row per entity)."};

ClassSpec table_spec() {
  return {.name = "ResuTable",
          .doc = "A RESU / LISTER presentation table (`brasquel.ResuTable`) \u2014 see `Results.table` / "
                 "`Results.contrg_table`.\n"
                 "Lossless view over the solved results; `render()` is byte-identical on a re-run.",
          .methods = {reader<Table, kKeyword>(), reader<Table, kColumns>(), reader<Table, kRows>(),
                      reader<Table, kRender>()},
          .slots = {str_slot<Table, render>()}};
}

}  // namespace

ClassDef& resu_table_class() { return class_def<Table, table_spec>(); }

// Takes the table by value and moves it into the new instance, so callers can pass a temporary
// without an extra copy.
Ref make_resu_table(brq_analysis::output::ResuTable table) {
  return make_instance(resu_table_class(), std::move(table));
}

}  // namespace brasquel
