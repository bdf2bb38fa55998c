// Node and end-force rows of the static tables.
#include "static_rows.hpp"

#include "brq_analysis/results/bar_end.hpp"
#include "brq_model/words.hpp"
#include "columns.hpp"

namespace brq_output::detail {

using render::Cell;

// The node must be in node_positions to get a row. A component that node_disp or reaction leaves
// empty is shown as 0.0 instead of dropping the row.
std::optional<std::array<double, 6>> node_values(const evaluator::CaseView& view, std::int64_t node, NodeField field) {
  const auto& results = *view.results;
  if (!results.node_positions.contains(node)) return std::nullopt;
  std::array<double, 6> values{};
  for (std::size_t k = 0; k < 6; ++k) {
    const auto v = field == NodeField::Displacement ? results.node_disp(view.case_index, node, k)
                                                    : results.reaction(view.case_index, node, k);
    values[k] = v.value_or(0.0);
  }
  return values;
}

// Ids become numeric cells. shown picks entries by index, so with {0, 1, 5} only values[0],
// values[1] and values[5] follow the ids.
render::Row values_row(std::initializer_list<std::int64_t> ids, const std::array<double, 6>& values,
                       const std::vector<std::size_t>& shown) {
  render::Row row;
  for (const auto id : ids) row.push_back(Cell::num(static_cast<double>(id)));
  for (const auto k : shown) row.push_back(Cell::num(values[k]));
  return row;
}

// ids supplies the leading cells, so one call can lead with the node id alone, or with a bar and a
// node.
std::optional<render::Row> node_row(const evaluator::CaseView& view, std::int64_t node, NodeField field,
                                    const std::vector<std::size_t>& shown, std::initializer_list<std::int64_t> ids) {
  const auto values = node_values(view, node, field);
  if (!values) return std::nullopt;
  return values_row(ids, *values, shown);
}

std::string sign_text(bool conv) { return conv ? "(N+ = compression)" : "(N+ = tension)"; }

// Bars the case holds no record for are skipped. END shows BarEnd as an integer, which is 0 for
// the origin and 1 for the extremity in the rendered tables.
render::Table end_force_table(std::string_view word, const ir::ResuItem& item, const evaluator::CaseView& view,
                              const evaluator::StaticContext& context) {
  render::Table table{std::string(word) + ' ' + context.label + ' ' + sign_text(context.conv),
                      {id_column("BARRE"), id_column("END", 4)},
                      {}};
  add_value_columns(table.columns, context.shown, brq_model::kComponentLabels);
  for (const auto id : context.selected_bars(item.selector)) {
    const auto record = view.bar(id);
    if (!record) continue;
    for (const auto end : {brq_analysis::BarEnd::Origin, brq_analysis::BarEnd::Extremity}) {
      // For a tie with local forces -10 at the origin and +10 at the extremity, end_forces gives N
      // = 10 at both ends.
      auto forces = record->end_forces(end);
      // Only component 0, N, changes sign; shear and moments keep their sign.
      if (context.conv) forces[0] = -forces[0];
      table.rows.push_back(values_row({id, static_cast<std::int64_t>(end)}, forces, context.shown));
    }
  }
  return table;
}

}  // namespace brq_output::detail
