// The UELM driver: stage 1's profile and lengths, then the lengths that meet the profile.
#include "brq_analysis/form_finding/uelm.hpp"

#include <algorithm>

#include "form_finding/form_common.hpp"

namespace brq_analysis::form_finding {
namespace {

using E = FormFindingError;

struct Resolved {
  std::vector<std::size_t> cables;  // positions in the model's cable list
  std::vector<std::size_t> nodes;   // positions in the model's node list
};

Resolved resolve(const brq_model::Model& model, const UelmSpan& span, const UelmMap& map) {
  const std::size_t n = span.hanger_x.size();
  if (map.segment_cables.size() != n + 1)
    throw E(E::UelmLayout{"segment_cables must have hanger_x.len() + 1 entries"});
  if (map.cable_nodes.size() != n) throw E(E::UelmLayout{"cable_nodes must have hanger_x.len() entries"});
  Resolved r;
  for (brq_model::Id id : map.segment_cables) {
    const auto it = std::find_if(model.cable_elements.begin(), model.cable_elements.end(),
                                 [&](const brq_model::CableElement& c) { return c.id == id; });
    if (it == model.cable_elements.end()) throw E(E::MissingCable{id});
    const auto position = static_cast<std::size_t>(it - model.cable_elements.begin());
    if (std::find(r.cables.begin(), r.cables.end(), position) != r.cables.end())
      throw E(E::UelmLayout{"duplicate cable id in segment_cables"});
    r.cables.push_back(position);
  }
  for (brq_model::Id id : map.cable_nodes) {
    const auto it = std::find_if(model.nodes.begin(), model.nodes.end(),
                                 [&](const brq_model::Node& node) { return node.id == id; });
    if (it == model.nodes.end()) throw E(E::MissingNode{id});
    if (it->pos.y != 0.0)
      throw E(E::UelmLayout{
          "UELM span must lie in the global X-Z plane (y = 0); use solve_initial_state for spatial problems"});
    r.nodes.push_back(static_cast<std::size_t>(it - model.nodes.begin()));
  }
  return r;
}

}  // namespace

UelmResult solve_uelm(const brq_model::Model& model, const UelmSpan& span, const UelmMap& map,
                      const FormFindingOptions& options) {
  check_iteration_options(options);
  const Resolved where = resolve(model, span, map);
  const UelmStage1Result stage1 = stage1_with(span, std::nullopt, options.cable.kernel);

  // Stage 1 fixes the profile and seeds the lengths; the segment lengths that put the equilibrium
  // on that profile come from the initial-state Gauss-Newton.
  const std::size_t n = where.nodes.size();
  std::vector<FormUnknown> unknowns;
  for (brq_model::Id id : map.segment_cables) unknowns.push_back({FormUnknown::Kind::Cable, id});
  std::vector<FormTarget> targets;
  for (std::size_t j = 0; j < n; ++j) targets.push_back({map.cable_nodes[j], 2, stage1.node_z[j]});
  const double sag_x = span.hanger_x[span.sag_node];
  targets.push_back({map.cable_nodes[span.sag_node], 0, sag_x});
  // The working model carries the seed lengths from the start: the model's own may not even be
  // admissible (a weightless segment drawn slack).
  brq_model::Model working = model;
  for (std::size_t j = 0; j < where.cables.size(); ++j) working.cable_elements[where.cables[j]].l0 = stage1.segment_l0[j];
  InitialStateResult found = solve_initial_state(working, unknowns, targets, stage1.segment_l0, options);

  UelmResult out;
  out.segment_l0 = std::move(found.values);
  out.target_z = stage1.node_z;
  out.deviations = std::move(found.deviations);
  out.deviation_trace = std::move(found.deviation_trace);
  out.state = std::move(found.state);
  out.h = stage1.h;
  out.sag_target_x = sag_x;
  out.max_deviation = found.max_deviation;
  out.span_scale = found.span_scale;
  out.passes = found.iterations;
  return out;
}

}  // namespace brq_analysis::form_finding
