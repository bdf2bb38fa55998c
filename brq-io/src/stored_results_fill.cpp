// Filling a stored-results document from a model and its static results.
#include "brq_analysis/results/static_results.hpp"
#include "brq_io/stored_results.hpp"
#include "brq_model/model.hpp"
#include "brq_model/number_text.hpp"

namespace brq_io {
namespace {

// Every component of a node, or nothing when the results do not hold the node.
std::optional<std::array<double, 6>> node_values(const brq_analysis::StaticResults& results, std::size_t case_index,
                                                 std::int64_t node, bool reaction) {
  std::array<double, 6> values{};
  for (std::size_t k = 0; k < 6; ++k) {
    const std::optional<double> v =
        reaction ? results.reaction(case_index, node, k) : results.node_disp(case_index, node, k);
    if (!v) return std::nullopt;
    values[k] = *v;
  }
  return values;
}

}  // namespace

StoredResults stored_results_of(const brq_model::Model& model, const brq_analysis::StaticResults& results,
                                Provenance provenance) {
  // Six zeros for a node the results do not know would claim that an unsolved node did not move:
  // results of another model are refused instead.
  StoredResults document = StoredResults::create(std::move(provenance));
  document.cases.reserve(results.cases.size());
  for (std::size_t i = 0; i < results.cases.size(); ++i) {
    CaseRecord& record = document.cases.emplace_back();
    record.case_id = results.cases[i].case_id;
    record.displacements.reserve(model.nodes.size());
    record.reactions.reserve(model.nodes.size());
    for (const brq_model::Node& node : model.nodes) {
      const auto disp = node_values(results, i, node.id, false);
      const auto reaction = node_values(results, i, node.id, true);
      if (!disp || !reaction) {
        throw IoError::model(brq_model::fmt("results do not match the model: case {} has no result for node {}",
                                            record.case_id, node.id));
      }
      record.displacements.push_back(NodeRecord{node.id, *disp});
      record.reactions.push_back(NodeRecord{node.id, *reaction});
    }
    record.bar_forces.reserve(model.bars.size());
    const auto first_records = results.first_bar_positions(i);
    for (const brq_model::Bar& bar : model.bars) {
      const auto found = first_records.find(bar.id);
      if (found == first_records.end()) {
        throw IoError::model(brq_model::fmt("results do not match the model: case {} has no forces for bar {}",
                                            record.case_id, bar.id));
      }
      const brq_analysis::BarForces forces = results.cases[i].bar_forces[found->second];
      BarRecord& out = record.bar_forces.emplace_back();
      out.bar = bar.id;
      for (std::size_t k = 0; k < 6; ++k) {
        out.origin[k] = forces.force_at(k, 0.0);
        out.extremity[k] = forces.force_at(k, 1.0);
      }
    }
  }
  return document;
}

}  // namespace brq_io
