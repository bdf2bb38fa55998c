// The static items of a strict RESU block (NOEUD, APPUI, BARRE, CABLE) as tables, read from the
// static results that the block's source selects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "brq_analysis/results/static_results.hpp"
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
  // Bar id -> its first record in the case.
  std::unordered_map<std::int64_t, brq_analysis::FoundBar> bars;
};

// What every table of one block shares.
struct StaticContext {
  const brq_model::Model* model = nullptr;
  std::vector<std::int64_t> node_universe;  // model node ids, creation order
  std::vector<std::int64_t> bar_universe;   // model bar ids, creation order
  std::unordered_map<std::int64_t, std::size_t> bar_position;  // later position wins
  std::vector<std::size_t> shown;  // component positions 0..5 the model option leaves free
  bool conv = false;               // N printed compression-positive
  ir::ResuSource kind = ir::ResuSource::Charg;
  std::int64_t id = 0;
  std::string label;

  StaticContext(const brq_model::Model& model, ir::ResuSource kind, std::int64_t id, bool conv);
};

// Values are looked up by node and bar id in the results, so results of a staging sub-model
// (fewer nodes and bars than the model) read correctly; an id the results do not hold gives no
// row. For a CHARG source the case is the first whose case_id is the block id; no other source
// has data here. Never fails: what cannot be shown becomes a note table or an omitted row.
std::vector<render::Table> eval_resu_static(const ir::ResuBlock& block, const brq_model::Model& model,
                                            const brq_analysis::StaticResults& results, bool conv);

// The DEPLA, PRESS, CONTR and CONTRG tables a BARRE item asks for, in that order. Without a case
// (an ENV source) one note names the flags asked for instead.
std::vector<render::Table> bar_extra_tables(const ir::ResuItem& item, const CaseView* view,
                                            const StaticContext& context);

}  // namespace brq_output::evaluator
