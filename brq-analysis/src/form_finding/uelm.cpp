// The UELM outer fixed point around stage 1 and the cable-statics equilibrium.
#include "brq_analysis/form_finding/uelm.hpp"

#include <algorithm>

#include "brq_analysis/nonlinear/node_box.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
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
  brq_model::Model working = model;
  UelmResult out;
  out.span_scale = nonlinear::span_scale(model.nodes);
  const double tol = options.tol_dev_rel * out.span_scale;

  out.target_z = stage1_with(span, std::nullopt, options.cable.kernel).node_z;
  out.sag_target_x = span.hanger_x[span.sag_node];
  UelmCorrection correction{std::vector<double>(span.hanger_x.size(), 0.0), span.sag, out.sag_target_x};
  const std::size_t n = where.nodes.size();
  for (;;) {
    const UelmStage1Result stage1 = stage1_with(span, correction, options.cable.kernel);
    for (std::size_t j = 0; j < where.cables.size(); ++j) working.cable_elements[where.cables[j]].l0 = stage1.segment_l0[j];
    cable_static::CableStaticResults state = equilibrium(working, options);
    const std::vector<double>& u = state.results.cases.front().u_full;
    out.deviations.assign(n + 1, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t p = where.nodes[j];
      out.deviations[j] = model.nodes[p].pos.z + u[6 * p + 2] - out.target_z[j];
    }
    const std::size_t sag_position = where.nodes[span.sag_node];
    out.deviations[n] = model.nodes[sag_position].pos.x + u[6 * sag_position] - out.sag_target_x;
    const double measure = nonlinear::inf_norm(out.deviations);
    out.deviation_trace.push_back(measure);
    if (measure <= tol) {
      out.segment_l0 = stage1.segment_l0;
      out.state = std::move(state);
      out.h = stage1.h;
      out.max_deviation = measure;
      return out;
    }
    if (out.passes == options.max_iterations)
      throw E(E::NoConvergence{out.passes, measure, tol, out.deviation_trace});
    ++out.passes;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == span.sag_node) {
        correction.virtual_sag += out.deviations[j];
      } else {
        correction.dz[j] -= out.deviations[j];
      }
    }
    correction.virtual_x -= out.deviations[n];
  }
}

}  // namespace brq_analysis::form_finding
