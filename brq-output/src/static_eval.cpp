// NOEUD, APPUI, BARRE and CABLE tables of a strict block.
#include <optional>

#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model_error.hpp"
#include "brq_output/evaluator.hpp"
#include "columns.hpp"
#include "static_rows.hpp"

namespace brq_output::evaluator {

using render::Cell;
using render::Table;

namespace {

// Returned as the single table of a block whose source is not ENV and has no matching case; every
// item of that block is then dropped.
constexpr std::string_view kNoSourceNote = "source not available (unsupported result type or not yet computed); nothing to display";
// Takes the place of the table for each NOEUD item of an ENV block.
constexpr std::string_view kNodeEnvNote =
    "node envelopes are not produced for an ENV source here; use the per-bar EFFORT envelope or the programmatic "
    "node-envelope API";
// Takes the place of the table for each APPUI item of an ENV block.
constexpr std::string_view kSupportEnvNote =
    "support reaction envelopes are not produced for an ENV source here; use the per-bar EFFORT envelope or the "
    "programmatic API";
// Appended for every CABLE item once the block gets past the no-source check in eval_resu_static.
constexpr std::string_view kCableNote = "CABLE output not yet implemented in RESU";

// The ids of a model's records in creation order, repeats included.
template <typename Record>
std::vector<std::int64_t> model_ids(const std::vector<Record>& records) {
  // Repeats are kept, so a selector that picks all nodes lists a repeated id once per record, and
  // each copy gets its own row.
  std::vector<std::int64_t> ids;
  ids.reserve(records.size());
  for (const Record& record : records) ids.push_back(record.id);
  return ids;
}

// Only a CHARG source has data: the first case with the block's id, the one GET reads too.
std::optional<CaseView> find_case(const ir::ResuBlock& block, const brq_analysis::StaticResults& results) {
  // ENV also gets nullopt here; eval_resu_static gives ENV blocks their own notes instead of
  // treating them as missing.
  if (block.source != ir::ResuSource::Charg) return std::nullopt;
  // A linear scan where the first case with the block's id wins, so later cases with the same id
  // are never shown; with no match, such as CHARG 9 when only case 1 exists, the result is
  // nullopt.
  for (std::size_t k = 0; k < results.cases.size(); ++k) {
    if (results.cases[k].case_id != block.id) continue;
    // The view holds the address of results and an index, so it is valid only while results lives.
    return CaseView{&results, k};
  }
  return std::nullopt;
}

// One row per selected node that the case holds; node_row returns nothing for a node missing from
// node_positions, so such a node is skipped rather than shown empty.
Table node_table(const ir::ResuItem& item, const CaseView& view, const StaticContext& context) {
  Table table{"NOEUD " + context.label, {detail::id_column("NOEUD")}, {}};
  detail::add_value_columns(table.columns, context.shown, detail::kDispNames);
  for (const auto id : context.selected_nodes(item.selector))
    if (auto row = detail::node_row(view, id, detail::NodeField::Displacement, context.shown, {id}))
      table.rows.push_back(std::move(*row));
  return table;
}

// Tᵀ·r with T = diag(R, R) stored row by row: the global reactions in the support frame.
std::array<double, 6> to_support_frame(const brq_assembly::Mat6& t, const std::array<double, 6>& r) {
  // Zero-initialised so the += below starts from 0.
  std::array<double, 6> out{};
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) out[i] += t[j * 6 + i] * r[j];
  return out;
}

// Without LOC, reactions are shown as stored. With LOC, a model index and per-node rotations are
// built first; a ModelError from the index, such as a repeated node id, replaces the whole item
// with one note table.
std::vector<Table> support_tables(const ir::ResuItem& item, const CaseView& view, const StaticContext& context) {
  const auto& model = context.model->model;
  // Declared outside the LOC branch so they stay empty when LOC is off; they are only read under
  // item.loc.
  brq_assembly::NodeRotations rotations;
  brq_model::Index index;
  if (item.loc) {
    try {
      index = brq_model::build_index(model);
    } catch (const brq_model::ModelError& e) {
      return {note_table("APPUI " + context.label,
                         std::string("cannot build the support-frame (LOC) table: ") + e.what())};
    }
    // rotations is addressed by the positions that index.nodes maps node ids to.
    rotations = brq_assembly::node_rotations(model, index);
  }
  Table table{"APPUI " + context.label + (item.loc ? " (support frame)" : " (global)"), {detail::id_column("APPUI")}, {}};
  detail::add_value_columns(table.columns, context.shown, detail::kDispNames);
  for (const auto id : context.selected_nodes(item.selector)) {
    auto values = detail::node_values(view, id, detail::NodeField::Reaction);
    if (!values) continue;
    if (item.loc) {
      const auto at = index.nodes.find(id);
      // A node that is not in the index, is past the end of rotations or has an empty rotation
      // keeps its global values.
      if (at != index.nodes.end() && at->second < rotations.size() && rotations[at->second])
        values = to_support_frame(*rotations[at->second], *values);
    }
    table.rows.push_back(detail::values_row({id}, *values, context.shown));
  }
  return {std::move(table)};
}

// An ENV block passes a null view and gets an "EFFORT ENV id" note where the end-force table would
// go. bar_extra_tables is appended in both cases and receives the same possibly null view.
void bar_tables(std::vector<Table>& out, const ir::ResuItem& item, const CaseView* view, const StaticContext& context) {
  if (!view) {
    const auto id = std::to_string(context.id);
    out.push_back(note_table("EFFORT ENV " + id,
                             "ENV " + id + " produced no EFFORT table (dangling/unknown envelope id, or no matching bars)"));
  } else {
    out.push_back(detail::end_force_table("EFFORT", item, *view, context));
  }
  for (auto& table : bar_extra_tables(item, view, context)) out.push_back(std::move(table));
}

}  // namespace

// Indices into the six-value arrays. Plane {0, 1, 5} shows DX, DY, RZ and N, Ty, Mz; Grill {2, 3,
// 4} shows DZ, RX, RY and Tz, Mx, My; any other option shows all six.
std::vector<std::size_t> shown_components(brq_model::AnalysisOption option) {
  switch (option) {
    case brq_model::AnalysisOption::Plane: return {0, 1, 5};
    case brq_model::AnalysisOption::Grill: return {2, 3, 4};
    default: return {0, 1, 2, 3, 4, 5};
  }
}

// shown and label are computed once from the model option and the source; model is kept as a
// pointer, so the builder must outlive the context.
StaticContext::StaticContext(brq_model::ModelBuilder& m, ir::ResuSource k, std::int64_t i, bool c)
    : model(&m), shown(shown_components(m.model.option)), conv(c), kind(k), id(i), label(src_label(k, i)) {}

// With all, every node record's id in creation order; otherwise the listed ids go through
// selector.listed with a filter that keeps only ids find_node resolves.
std::vector<std::int64_t> StaticContext::selected_nodes(const ir::Selector& selector) const {
  if (selector.all) return model_ids(model->model.nodes);
  return selector.listed([this](std::int64_t id) { return model->find_node(id) != nullptr; });
}

std::vector<std::int64_t> StaticContext::selected_bars(const ir::Selector& selector) const {
  if (selector.all) return model_ids(model->model.bars);
  return selector.listed([this](std::int64_t id) { return model->find_bar(id) != nullptr; });
}

// Dereferences find_bar directly, so id must name a bar of the model, such as one taken from
// selected_bars.
const brq_model::Bar& StaticContext::bar(std::int64_t id) const { return *model->find_bar(id); }

// Copies the plain model into a local ModelBuilder, which supplies the find_node and find_bar
// lookups, then delegates to the overload below.
std::vector<Table> eval_resu_static(const ir::ResuBlock& block, const brq_model::Model& model,
                                    const brq_analysis::StaticResults& results, bool conv) {
  brq_model::ModelBuilder indexed;
  indexed.model = model;
  return eval_resu_static(block, indexed, results, conv);
}

std::vector<Table> eval_resu_static(const ir::ResuBlock& block, brq_model::ModelBuilder& model,
                                    const brq_analysis::StaticResults& results, bool conv) {
  // The context is built first so its label is available to the early note.
  const StaticContext context(model, block.source, block.id, conv);
  const auto view = find_case(block, results);
  const bool env = block.source == ir::ResuSource::Env;
  // Here the whole block collapses to one note, whatever items it lists.
  if (!env && !view) return {note_table("RESU " + context.label, kNoSourceNote)};
  std::vector<Table> out;
  for (const auto& item : block.items) {
    switch (item.kind) {
      case ir::ItemKind::Noeud:
        // Dereferencing view is sound in this branch: !env together with passing the check above
        // means a case was found.
        out.push_back(env ? note_table("NOEUD " + context.label, kNodeEnvNote) : node_table(item, *view, context));
        break;
      case ir::ItemKind::Appui:
        if (env) out.push_back(note_table("APPUI " + context.label, kSupportEnvNote));
        else for (auto& table : support_tables(item, *view, context)) out.push_back(std::move(table));
        break;
      // Passes the address of the found CaseView, or null for ENV.
      case ir::ItemKind::Barre: bar_tables(out, item, env ? nullptr : &*view, context); break;
      case ir::ItemKind::Cable: out.push_back(note_table("CABLE " + context.label, kCableNote)); break;
      // Items such as MODE, SPECTRE and FLAMBEMENT produce nothing in the static pass.
      default: break;  // analysis items
    }
  }
  return out;
}

}  // namespace brq_output::evaluator
