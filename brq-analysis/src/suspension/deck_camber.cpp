#include "brq_analysis/suspension/deck_camber.hpp"

#include <algorithm>
#include <cmath>

#include "brq_analysis/nonlinear/node_box.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/validate.hpp"

namespace brq_analysis::suspension {
namespace {

using E = SuspensionError;

void check_request(const brq_model::Model& model, std::span<const CamberTarget> targets,
                   const CamberOptions& o) {
  if (o.max_iterations < 1) throw E(E::BadOptions{"max_iterations must be >= 1"});
  if (!std::isfinite(o.tol_dev_rel) || !(o.tol_dev_rel > 0.0))
    throw E(E::BadOptions{"tol_dev_rel must be finite and > 0"});
  if (targets.empty()) throw E(E::EmptyTargets{});
  for (std::size_t t = 0; t < targets.size(); ++t) {
    for (std::size_t s = 0; s < t; ++s)
      if (targets[s].node == targets[t].node) throw E(E::DuplicateNode{t});
    if (!std::isfinite(targets[t].z)) throw E(E::BadOptions{"target value must be finite"});
  }
  if (model.load_cases.size() != 1) throw E(E::NotOneCase{model.load_cases.size()});
}

// Node positions of the targets, each with a free vertical translation.
std::vector<std::size_t> target_positions(const brq_model::Model& model, std::span<const CamberTarget> targets) {
  brq_model::Index index;
  brq_assembly::DofMap dofs;
  try {
    index = brq_model::validate(model);
  } catch (const brq_model::ModelError& e) {
    throw E(E::TangentConsumer{AnalysisError(AnalysisError::Model(e))});
  }
  try {
    dofs = brq_assembly::DofMap::build(model, index);
  } catch (const brq_assembly::AssemblyError& e) {
    throw E(E::TangentConsumer{AnalysisError(AnalysisError::Assembly(e))});
  }
  std::vector<std::size_t> out;
  for (const CamberTarget& t : targets) {
    const auto it = index.nodes.find(t.node);
    if (it == index.nodes.end()) throw E(E::MissingNode{t.node});
    if (!dofs.is_free(6 * it->second + 2)) throw E(E::BlockedTarget{t.node});
    out.push_back(it->second);
  }
  return out;
}

CamberState dead_load_state(const brq_model::Model& working, const CamberOptions& o, std::uint64_t pass) {
  if (!working.cable_elements.empty()) {
    try {
      return cable_static::solve_cable_static_impl(working, o.inner);
    } catch (const cable_static::CableStaticError& e) {
      throw E(E::EquilibriumFailed{pass, e});
    }
  }
  try {
    return solve_static(working);
  } catch (const AnalysisError& e) {
    throw E(E::FrameSolveFailed{pass, e});
  }
}

const std::vector<double>& solved_displacements(const CamberState& state) {
  if (const auto* cable = std::get_if<cable_static::CableStaticResults>(&state))
    return cable->results.cases.at(0).u_full;
  return std::get<StaticResults>(state).cases.at(0).u_full;
}

}  // namespace

std::string_view camber_state_name(const CamberState& state) {
  return std::holds_alternative<cable_static::CableStaticResults>(state) ? "cable" : "linear";
}

CamberSolution solve_deck_camber(const brq_model::Model& model, std::span<const CamberTarget> targets,
                                 const CamberOptions& options) {
  check_request(model, targets, options);
  const std::vector<std::size_t> nodes = target_positions(model, targets);
  const double scale = nonlinear::span_scale(model.nodes);
  const double tol = options.tol_dev_rel * scale;

  std::vector<double> z0;
  for (std::size_t p : nodes) z0.push_back(model.nodes[p].pos.z);
  std::vector<double> camber(targets.size(), 0.0);
  std::vector<double> trace;
  brq_model::Model working = model;
  for (std::uint64_t pass = 0;; ++pass) {
    for (std::size_t t = 0; t < nodes.size(); ++t) working.nodes[nodes[t]].pos.z = z0[t] + camber[t];
    CamberState state = dead_load_state(working, options, pass);
    const std::vector<double>& u = solved_displacements(state);
    std::vector<double> dev(targets.size());
    for (std::size_t t = 0; t < nodes.size(); ++t) dev[t] = z0[t] + camber[t] + u[6 * nodes[t] + 2] - targets[t].z;
    const double worst = nonlinear::inf_norm(dev);
    trace.push_back(worst);
    if (worst <= tol)
      return CamberSolution{std::move(state), camber, dev, trace, worst, scale, pass};
    if (pass == options.max_iterations) throw E(E::NotConverged{options.max_iterations, worst, tol, trace});
    for (std::size_t t = 0; t < nodes.size(); ++t) camber[t] -= dev[t];
  }
}

}  // namespace brq_analysis::suspension
