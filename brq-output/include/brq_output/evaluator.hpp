// The static items of a strict RESU block (NOEUD, APPUI, BARRE, CABLE) as tables, read from the
// static results that the block's source selects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brq_analysis/results/static_results.hpp"
#include "brq_model/builder.hpp"
#include "brq_model/model.hpp"
#include "brq_output/ir.hpp"
#include "brq_output/render.hpp"

namespace brq_output::evaluator {

// The component positions 0..5 (DX..RZ, N..Mz) the tables of a model show: DX DY RZ in a plane
// model, DZ RX RY in a grillage, all six in space.
std::vector<std::size_t> shown_components(brq_model::AnalysisOption option);

// "CHARG 1", "ENV -3", ...
std::string src_label(ir::ResuSource kind, std::int64_t id);

// A title and one text row under the header "NOTE" (width 64).
render::Table note_table(std::string title, std::string note);
render::Table note_table(std::string title, std::string_view note);

// The one case a block reads: the results and the position of the case in them.
struct CaseView {
  const brq_analysis::StaticResults* results = nullptr;
  std::size_t case_index = 0;

  // The first record of a bar in the case; null when the case holds none.
  brq_analysis::FoundBar bar(std::int64_t id) const { return results->bar_record(case_index, id); }
};

// What every table of one block shares.
struct StaticContext {
  // The model, read through the builder's lookups by id, which last from block to block.
  brq_model::ModelBuilder* model = nullptr;
  std::vector<std::size_t> shown;  // component positions 0..5 the model option leaves free
  bool conv = false;               // N printed compression-positive
  ir::ResuSource kind = ir::ResuSource::Charg;
  std::int64_t id = 0;
  std::string label;

  StaticContext(brq_model::ModelBuilder& model, ir::ResuSource kind, std::int64_t id, bool conv);

  // The node (bar) ids an item selects: for TOUT the model's in creation order, repeats included;
  // for a list the listed ids the model holds, each once, in first-listed order.
  std::vector<std::int64_t> selected_nodes(const ir::Selector& selector) const;
  std::vector<std::int64_t> selected_bars(const ir::Selector& selector) const;
  // The model's first bar with the id, which the model holds.
  const brq_model::Bar& bar(std::int64_t id) const;
};

// Values are looked up by node and bar id in the results, so results of a staging sub-model
// (fewer nodes and bars than the model) read correctly; an id the results do not hold gives no
// row. For a CHARG source the case is the first whose case_id is the block id; no other source
// has data here. Never fails: what cannot be shown becomes a note table or an omitted row.
// Every look-up by id goes through the builder's and the results' indexes, which both outlast
// the block: a block costs what it shows, not the size of the model.
std::vector<render::Table> eval_resu_static(const ir::ResuBlock& block, brq_model::ModelBuilder& model,
                                            const brq_analysis::StaticResults& results, bool conv);
// The same for a model held without a builder: indexes a copy of it for this one block.
std::vector<render::Table> eval_resu_static(const ir::ResuBlock& block, const brq_model::Model& model,
                                            const brq_analysis::StaticResults& results, bool conv);

// The DEPLA, PRESS, CONTR and CONTRG tables a BARRE item asks for, in that order. Without a case
// (an ENV source) one note names the flags asked for instead.
std::vector<render::Table> bar_extra_tables(const ir::ResuItem& item, const CaseView* view,
                                            const StaticContext& context);

}  // namespace brq_output::evaluator
