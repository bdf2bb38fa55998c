// A scattered surface from a model: one influence line over the deck nodes, sampled at their plan
// positions.
#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "brq_analysis/scatter/scattered_surface.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::scatter {

ScatteredInfluenceSurface scattered_influence_surface(const brq_model::Model& model, const InfluenceEffect& effect,
                                                     std::span<const std::uint64_t> node_ids,
                                                     std::size_t load_comp) {
  const InfluenceLine line = influence_line(model, effect, node_ids, load_comp);

  std::unordered_map<std::uint64_t, Point> plan;
  plan.reserve(model.nodes.size());
  for (const brq_model::Node& node : model.nodes)
    plan.emplace(static_cast<std::uint64_t>(node.id), Point{node.pos.x, node.pos.y});

  const std::size_t n = std::min(line.load_nodes.size(), line.values.size());
  std::vector<Point> points;
  std::vector<double> values;
  points.reserve(n);
  values.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const auto it = plan.find(line.load_nodes[k]);
    // influence_line has refused every node id the model lacks.
    if (it == plan.end()) {
      throw std::logic_error(brq_model::fmt("influence line names unknown node {}", line.load_nodes[k]));
    }
    points.push_back(it->second);  // a node listed twice gives two samples at one place
    values.push_back(line.values[k]);
  }
  return ScatteredInfluenceSurface::from_samples(std::move(points), std::move(values));
}

}  // namespace brq_analysis::scatter
