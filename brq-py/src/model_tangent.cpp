// The saved-tangent methods of `Model`: tangents of a solved static case, of a converged cable
// state and of a staging snapshot, and the structural fingerprint they are stamped with.
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/tangent/fingerprint.hpp"
#include "brq_io/io_error.hpp"
#include "brq_io/snapshot.hpp"
#include "brq_py/cables.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/nonlinear.hpp"
#include "brq_py/results.hpp"
#include "brq_py/tangent.hpp"
#include "model_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace tg = brq_analysis::tangent;
using brq_analysis::AnalysisError;
using brq_analysis::StaticResults;
using brq_analysis::cable_static::CableStaticResults;

// Results of this model list its node ids in the model's node order and, in the case read, its
// bar ids in the model's bar order. The case position itself is the engine's to check.
bool results_belong(const brq_model::Model& model, const StaticResults& results, std::size_t case_position) {
  if (results.node_positions.size() != model.nodes.size()) return false;
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    const auto found = results.node_positions.find(model.nodes[i].id);
    if (found == results.node_positions.end() || found->second != i) return false;
  }
  if (case_position >= results.cases.size()) return true;
  const brq_analysis::BarRecords& bars = results.cases[case_position].bar_forces;
  if (bars.size() != model.bars.size()) return false;
  for (std::size_t j = 0; j < bars.size(); ++j) {
    if (bars.bar_id(j) != model.bars[j].id) return false;
  }
  return true;
}

Ref tangent_of_case(const PyModel& self, const Borrowed<PyResults>& results, std::uint64_t case_position) {
  // Another model's results would be stamped with this model's fingerprint and carry a wrong
  // axial state.
  if (!results_belong(self.model, results->results, case_position)) {
    throw TextError(
        "tangent snapshot failed: the results do not belong to this model (their node or bar ids differ from "
        "the model's)");
  }
  return make_instance(tangent_state_class(), engine_call<AnalysisError>("tangent snapshot failed: ", [&] {
                         return tg::TangentState::of_static_case(self.model, results->results, case_position);
                       }));
}
constexpr Method kTangentOfCase{
    Sig{"tangent_of_case", instance<PyResults, results_class>("results"), u64("case")}, &tangent_of_case,
    "The tangent of this model about the solved load case at position `case` of `results`, with\n"
    "the whole model's linear stiffness. Returns `TangentState`."};

Ref tangent_of_cable_state(const PyModel& self, const Borrowed<CableStaticResults>& results) {
  return make_instance(tangent_state_class(), engine_call<AnalysisError>("cable tangent failed: ", [&] {
                         return tg::TangentState::of_cable_state(self.model, results->results, kPythonCatenaryOptions);
                       }));
}
constexpr Method kTangentOfCableState{
    Sig{"tangent_of_cable_state", instance<CableStaticResults, cable_static_results_class>("results")},
    &tangent_of_cable_state,
    "The coupled frame-and-cable tangent about a converged cable-static state. Returns\n"
    "`TangentState`."};

Ref tangent_of_snapshot_json(const PyModel& self, const std::string& snapshot_json) {
  const brq_io::SnapshotRead read = engine_call<brq_io::IoError>(
      "snapshot parse failed: ", [&] { return brq_io::snapshot_from_json(snapshot_json); });
  return make_instance(tangent_state_class(), engine_call<AnalysisError>("staged tangent failed: ", [&] {
                         return tg::TangentState::of_phasing_snapshot(self.model, read.snapshot);
                       }));
}
constexpr Method kTangentOfSnapshotJson{
    Sig{"tangent_of_snapshot_json", str("snapshot_json")}, &tangent_of_snapshot_json,
    "The tangent of the staged working model saved in a staging snapshot (the JSON text of a\n"
    "SAUVER state). Returns `TangentState`."};

Ref model_fingerprint(const PyModel& self) { return values::u64(tg::model_fingerprint(self.model)); }
constexpr Method kModelFingerprint{
    Sig{"model_fingerprint"}, &model_fingerprint,
    "The 64-bit structural fingerprint (option, nodes, bars, sections, materials, supports, cable\n"
    "elements; not the load cases) that saved states are checked against."};

}  // namespace

std::vector<PyMethodDef> model_tangent_methods() {
  return {reader<PyModel, kTangentOfCase>(), reader<PyModel, kTangentOfCableState>(),
          reader<PyModel, kTangentOfSnapshotJson>(), reader<PyModel, kModelFingerprint>()};
}

}  // namespace brasquel
