// The mesh and fields of the UnstructuredGrid and XDMF documents, from a model and its results.
#include <string>
#include <unordered_map>

#include "brq_analysis/results/static_results.hpp"
#include "brq_io/viewer_files.hpp"
#include "brq_model/model.hpp"

namespace brq_io {

// Points follow model.nodes order, so point i is model.nodes[i], and the map sends a node id to
// its point. With a repeated id, insert_or_assign keeps the last index: for ids 7, 3, 7 the map
// holds 7→2 and 3→1.
VtuArrays build_vtu_arrays(const brq_model::Model& model, const brq_analysis::StaticResults& results) {
  VtuArrays arrays;
  std::unordered_map<std::int64_t, std::uint64_t> position;
  position.reserve(model.nodes.size());
  arrays.points.reserve(model.nodes.size());
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    const brq_model::Node& node = model.nodes[i];
    position.insert_or_assign(node.id, i);
    arrays.points.push_back({node.pos.x, node.pos.y, node.pos.z});
  }

  // Holds the id of the bar behind each cell, index for index with arrays.cells, so each force
  // value below lands on its own cell.
  std::vector<std::int64_t> cell_bars;
  for (const brq_model::Bar& bar : model.bars) {
    const auto origin = position.find(bar.n1);
    const auto extremity = position.find(bar.n2);
    // A bar with an end node id that is not in the model gets no cell, and so no force values
    // either.
    if (origin == position.end() || extremity == position.end()) continue;
    arrays.cells.push_back({origin->second, extremity->second});
    cell_bars.push_back(bar.id);
  }
  // With no load case there are no displacement or force fields, only the mesh.
  if (results.cases.empty()) return arrays;

  // A viewer needs a value at every point: a node the results do not know shows no displacement.
  arrays.vectors.reserve(results.cases.size());
  for (std::size_t c = 0; c < results.cases.size(); ++c) {
    PointVector& field = arrays.vectors.emplace_back();
    // A case with case_id 30 gives "disp_case30".
    field.name = "disp_case" + std::to_string(results.cases[c].case_id);
    field.values.reserve(model.nodes.size());
    for (const brq_model::Node& node : model.nodes) {
      ViewerPoint& d = field.values.emplace_back();
      // One value per point, k running over the three components; two nodes that share an id read
      // the same displacement.
      for (std::size_t k = 0; k < 3; ++k) d[k] = results.node_disp(c, node.id, k).value_or(0.0);
    }
  }

  // The six force fields are always built, from the records of case index 0 only.
  static constexpr const char* kForceNames[] = {"N_case0", "Ty_case0", "Tz_case0", "Mx_case0", "My_case0", "Mz_case0"};
  const auto records = results.first_bar_records(0);
  for (std::size_t component = 0; component < 6; ++component) {
    CellScalar& field = arrays.cell_fields.emplace_back();
    field.name = kForceNames[component];
    field.values.reserve(cell_bars.size());
    for (const std::int64_t bar : cell_bars) {
      const auto record = records.find(bar);
      // A bar with no record shows 0.0 for each component.
      field.values.push_back(record == records.end() ? 0.0 : record->second->force_at(component, 0.0));
    }
  }
  return arrays;
}

}  // namespace brq_io
