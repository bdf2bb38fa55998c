// The extra tables of a BARRE item: end-node displacements and reactions, the end forces again
// (CONTR) and the extreme-fibre normal stresses at both ends (CONTRG).
#include "brq_analysis/results/bar_end.hpp"
#include "brq_model/section_variation.hpp"
#include "brq_output/evaluator.hpp"
#include "columns.hpp"
#include "static_rows.hpp"

namespace brq_output::evaluator {

using render::Cell;
using render::Table;

namespace {

std::string env_flags_note(const ir::BarFlags& flags) {
  std::string names;
  const std::pair<bool, const char*> named[] = {
      {flags.depla, "DEPLA"}, {flags.contr, "CONTR"}, {flags.contrg, "CONTRG"}, {flags.press, "PRESS"}};
  for (const auto& [set, name] : named) {
    if (!set) continue;
    if (!names.empty()) names += '/';
    names += name;
  }
  return names + " not produced for an ENV source (envelopes carry per-bar EFFORT min/max only)";
}

// The end nodes of every selected bar the case holds: bar id, node id, the node's values.
Table end_node_table(std::string title, detail::NodeField field, const ir::ResuItem& item, const CaseView& view,
                     const StaticContext& context) {
  Table table{std::move(title), {detail::id_column("BARRE"), detail::id_column("NOEUD")}, {}};
  detail::add_value_columns(table.columns, context.shown, detail::kDispNames);
  for (const auto id : context.selected_bars(item.selector)) {
    if (!view.bar(id)) continue;
    const auto& bar = context.bar(id);
    for (const auto node : {bar.n1, bar.n2})
      if (auto row = detail::node_row(view, node, field, context.shown, {id, node})) table.rows.push_back(std::move(*row));
  }
  return table;
}

const brq_model::Section* last_section(const brq_model::Model& model, brq_model::Id id) {
  const brq_model::Section* found = nullptr;
  for (const auto& section : model.sections)
    if (section.id == id) found = &section;
  return found;
}

double part(double numerator, double denominator) { return denominator == 0.0 ? 0.0 : numerator / denominator; }

// σ = N/A + My·z/Iy − Mz·y/Iz at the four extreme fibres; a zero property drops its term.
std::array<double, 4> fibre_stresses(const brq_model::Props& p, const std::array<double, 6>& forces) {
  const double n = forces[0], my = forces[4], mz = forces[5];
  const auto at = [&](double y, double z) { return part(n, p.sx) + part(my * z, p.iy) - part(mz * y, p.iz); };
  return {at(p.vy.value_or(0.0), 0.0), at(-p.wy.value_or(0.0), 0.0), at(0.0, p.vz.value_or(0.0)),
          at(0.0, -p.wz.value_or(0.0))};
}

Table contrg_table(const ir::ResuItem& item, const CaseView& view, const StaticContext& context) {
  Table table{"CONTRG " + context.label + ' ' + detail::sign_text(context.conv),
              {detail::id_column("BARRE"), detail::id_column("END", 4), detail::value_column("S_VY"),
               detail::value_column("S_WY"), detail::value_column("S_VZ"), detail::value_column("S_WZ")},
              {}};
  for (const auto id : context.selected_bars(item.selector)) {
    const auto record = view.bar(id);
    if (!record) continue;
    const auto& bar = context.bar(id);
    const auto* section = last_section(context.model->model, bar.section);
    if (!section) continue;
    for (const auto end : {brq_analysis::BarEnd::Origin, brq_analysis::BarEnd::Extremity}) {
      const double xi = end == brq_analysis::BarEnd::Origin ? 0.0 : 1.0;
      const auto stresses = fibre_stresses(brq_model::props_at(section->kind, xi), record->end_forces(end));
      render::Row row{Cell::num(static_cast<double>(id)), Cell::num(static_cast<double>(end))};
      for (double s : stresses) {
        if (context.conv) s = -s;
        row.push_back(Cell::num(s));
      }
      table.rows.push_back(std::move(row));
    }
  }
  return table;
}

}  // namespace

std::vector<Table> bar_extra_tables(const ir::ResuItem& item, const CaseView* view, const StaticContext& context) {
  const auto& flags = item.bar;
  if (!flags.depla && !flags.contr && !flags.contrg && !flags.press) return {};
  if (!view) return {note_table("BARRE " + context.label, env_flags_note(flags))};
  std::vector<Table> out;
  if (flags.depla)
    out.push_back(end_node_table("DEPLA " + context.label, detail::NodeField::Displacement, item, *view, context));
  if (flags.press)
    out.push_back(end_node_table("PRESS " + context.label, detail::NodeField::Reaction, item, *view, context));
  if (flags.contr) out.push_back(detail::end_force_table("CONTR", item, *view, context));
  if (flags.contrg) out.push_back(contrg_table(item, *view, context));
  return out;
}

}  // namespace brq_output::evaluator
