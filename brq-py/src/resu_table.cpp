// `ResuTable`: a read-only RESU / LISTER table and its byte-stable render.
#include <string>

#include "brq_py/report.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using Table = brq_analysis::output::ResuTable;
using TableBox = Box<Table>;

constexpr Signature kKeyword{"keyword", {}};
Ref keyword(TableBox& self, const Args& /*a*/) {
  SharedAccess access(self.flag);
  return values::text(brq_analysis::output::keyword_name(self.value.keyword));
}

constexpr Signature kColumns{"columns", {}};
Ref columns(TableBox& self, const Args& /*a*/) {
  SharedAccess access(self.flag);
  return values::list_of(self.value.columns, [](const std::string& c) { return values::text(c); });
}

constexpr Signature kRows{"rows", {}};
Ref rows(TableBox& self, const Args& /*a*/) {
  SharedAccess access(self.flag);
  return values::list_of(self.value.rows, [](const brq_analysis::output::ResuRow& row) {
    return values::tuple(values::text(row.label), values::f64_list(row.values));
  });
}

constexpr Signature kRender{"render", {}};
Ref render(TableBox& self, const Args& /*a*/) {
  SharedAccess access(self.flag);
  return values::text(self.value.render());
}

Ref render_text(const Table& table) { return values::text(table.render()); }

constexpr const char* kTableDoc =
    "A RESU / LISTER presentation table (`brasquel.ResuTable`) \u2014 see `Results.table` / "
    "`Results.contrg_table`.\n"
    "Lossless view over the solved results; `render()` is byte-identical on a re-run.";

PyMethodDef* table_methods() {
  static PyMethodDef table[] = {
      method<Table, keyword, kKeyword>(
          "The RESU keyword this table presents (`\"DEPLA\"`/`\"CONTR\"`/`\"CONTRG\"`/`\"PRESS\"`)."),
      method<Table, columns, kColumns>(
          "The column labels (component / DOF / fibre headers), in fixed order."),
      method<Table, rows, kRows>(
          "The rows as `(entity, [values...])` pairs, in canonical ascending-id order."),
      method<Table, render, kRender>(
          "The byte-stable plain-text render of the table (title + header + one row per entity)."),
      PyMethodDef{nullptr, nullptr, 0, nullptr},
  };
  return table;
}

void describe_table(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<Table>(slots, spec, kTableDoc);
  slots.push_back({Py_tp_methods, table_methods()});
  slots.push_back(text_slot<Table, render_text>(Py_tp_str));
}

}  // namespace

ClassDef& resu_table_class() {
  static ClassDef def{"ResuTable", false, &describe_table};
  return def;
}

Ref make_resu_table(brq_analysis::output::ResuTable table) {
  return make_instance(resu_table_class(), std::move(table));
}

}  // namespace brasquel
