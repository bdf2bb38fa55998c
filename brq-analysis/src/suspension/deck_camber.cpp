/*
 * Finds the camber to add to target node heights so the deck, under its single dead-load case,
 * settles at the requested levels. solve_deck_camber validates the request and numbers the model
 * once, then repeats the same steps. It raises the targets by the current camber on a working copy
 * and solves dead load, using the cable static solve when the model has cables and the linear
 * static solve otherwise. It then measures each target's deviation and stops once the largest is
 * within tolerance. Cabled models update the camber by a Newton step on the matrix from
 * camber_sensitivity, and frame-only models subtract the deviations directly.
 */
#include "brq_analysis/suspension/deck_camber.hpp"

#include <algorithm>
#include <cmath>

#include "brq_analysis/form_finding/form_finding_error.hpp"
#include "brq_analysis/nonlinear/node_box.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/validate.hpp"
#include "suspension/camber_sensitivity.hpp"

namespace brq_analysis::suspension {
namespace {

using E = SuspensionError;

void check_request(const brq_model::Model& model, std::span<const CamberTarget> targets,
                   const CamberOptions& o) {
  if (o.max_iterations < 1) throw E(E::BadOptions{"max_iterations must be >= 1"});
  // Written as !(x > 0) so that a NaN tolerance is rejected as well.
  if (!std::isfinite(o.tol_dev_rel) || !(o.tol_dev_rel > 0.0))
    throw E(E::BadOptions{"tol_dev_rel must be finite and > 0"});
  if (targets.empty()) throw E(E::EmptyTargets{});
  for (std::size_t t = 0; t < targets.size(); ++t) {
    // Each target is compared with every earlier one, so a repeat is reported at the index of its
    // second occurrence; e.g. nodes {4, 7, 4} fail with target 2.
    for (std::size_t s = 0; s < t; ++s)
      if (targets[s].node == targets[t].node) throw E(E::DuplicateNode{t});
    if (!std::isfinite(targets[t].z)) throw E(E::BadOptions{"target value must be finite"});
  }
  // Both the camber loop and the frame out-of-balance read only the first load case.
  if (model.load_cases.size() != 1) throw E(E::NotOneCase{model.load_cases.size()});
}

// The model's numbering; the node positions of the targets, each with a free vertical translation.
CamberNumbering numbering_of(const brq_model::Model& model, std::span<const CamberTarget> targets,
                             std::vector<std::size_t>& positions) {
  CamberNumbering out;
  try {
    out.index = brq_model::validate(model);
  } catch (const brq_model::ModelError& e) {
    throw E(E::TangentConsumer{AnalysisError(AnalysisError::Model(e))});
  }
  try {
    out.dofs = brq_assembly::DofMap::build(model, out.index);
  } catch (const brq_assembly::AssemblyError& e) {
    throw E(E::TangentConsumer{AnalysisError(AnalysisError::Assembly(e))});
  }
  for (const CamberTarget& t : targets) {
    const auto it = out.index.nodes.find(t.node);
    if (it == out.index.nodes.end()) throw E(E::MissingNode{t.node});
    // Component 6·position + 2 is the node's vertical translation; a target whose vertical
    // translation is blocked could never respond to camber.
    if (!out.dofs.is_free(6 * it->second + 2)) throw E(E::BlockedTarget{t.node});
    // Positions are appended in target order, so nodes[t] pairs with targets[t] everywhere
    // downstream.
    positions.push_back(it->second);
  }
  // Rotations are built only for cabled models; in this code they are read only on the cable
  // sensitivity path.
  if (!model.cable_elements.empty()) {
    try {
      out.rotations = brq_assembly::node_rotations(model, out.index);
    } catch (const brq_assembly::AssemblyError& e) {
      throw E(E::TangentConsumer{AnalysisError(AnalysisError::Assembly(e))});
    }
  }
  return out;
}

CamberState dead_load_state(const brq_model::Model& working, const CamberOptions& o, std::uint64_t pass) {
  if (!working.cable_elements.empty()) {
    try {
      // Any cable selects the cable static solve, whose results hold the cable state that the
      // Newton step needs.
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
  // Returns a reference into `state`, so it must not outlive that state; only the first case is
  // read.
  if (const auto* cable = std::get_if<cable_static::CableStaticResults>(&state))
    return cable->results.cases.at(0).u_full;
  return std::get<StaticResults>(state).cases.at(0).u_full;
}

// The Newton change of the cambers, J·Δc = −d. A J that cannot move some combination of the
// targets (σmin small against max(σmax, 1), the frame-only J being I) is refused, naming the
// target whose own camber moves it least.
std::vector<double> newton_change(const form_finding::Columns& j, const std::vector<double>& dev,
                                  std::span<const CamberTarget> targets) {
  constexpr double kLockedSensitivity = 1e-10;
  // jacobi_svd gets copies, so `j` reaches svd_solve unchanged.
  form_finding::Columns rotated = j, v(j.size());
  const std::vector<double> sigma = form_finding::jacobi_svd(rotated, v);
  const double largest = *std::max_element(sigma.begin(), sigma.end());
  // Dividing by max(σmax, 1) keeps the test absolute when all singular values are below one; e.g.
  // σ = {2, 1e-12} gives 5e-13, below the 1e-10 floor, so the step is refused. The negated test
  // also refuses NaN.
  const double sensitivity = *std::min_element(sigma.begin(), sigma.end()) / std::max(largest, 1.0);
  if (!(sensitivity >= kLockedSensitivity)) {
    // The reported target has the smallest |J[t][t]|, and the earliest one wins a tie.
    std::size_t least = 0;
    for (std::size_t t = 1; t < j.size(); ++t)
      if (std::abs(j[t][t]) < std::abs(j[least][least])) least = t;
    throw E(E::CamberLocked{targets[least].node, sensitivity});
  }
  std::vector<double> rhs(dev.size());
  for (std::size_t t = 0; t < dev.size(); ++t) rhs[t] = -dev[t];
  // Solves J·Δc = −d with the same cutoff that the lock test uses.
  return form_finding::svd_solve(j, rhs, kLockedSensitivity).x;
}

}  // namespace

std::string_view camber_state_name(const CamberState& state) {
  return std::holds_alternative<cable_static::CableStaticResults>(state) ? "cable" : "linear";
}

CamberSolution solve_deck_camber(const brq_model::Model& model, std::span<const CamberTarget> targets,
                                 const CamberOptions& options) {
  check_request(model, targets, options);
  std::vector<std::size_t> nodes;
  const CamberNumbering numbering = numbering_of(model, targets, nodes);
  // The tolerance scales with the model's span; e.g. tol_dev_rel 1e-6 and a scale of 200 give
  // 2e-4.
  const double scale = nonlinear::span_scale(model.nodes);
  const double tol = options.tol_dev_rel * scale;

  std::vector<double> z0;
  for (std::size_t p : nodes) z0.push_back(model.nodes[p].pos.z);
  std::vector<double> camber(targets.size(), 0.0);
  std::vector<double> trace;
  brq_model::Model working = model;
  for (std::uint64_t pass = 0;; ++pass) {
    // Heights are always reset to the original z0 plus the whole camber, so updates never compound
    // on the working copy.
    for (std::size_t t = 0; t < nodes.size(); ++t) working.nodes[nodes[t]].pos.z = z0[t] + camber[t];
    CamberState state = dead_load_state(working, options, pass);
    const std::vector<double>& u = solved_displacements(state);
    std::vector<double> dev(targets.size());
    // Deviation is cambered height plus vertical displacement minus target; e.g. z0 10, camber 0,
    // u_z −0.05 and target 10 give −0.05, and the frame-only update then sets the camber to 0.05.
    for (std::size_t t = 0; t < nodes.size(); ++t) dev[t] = z0[t] + camber[t] + u[6 * nodes[t] + 2] - targets[t].z;
    const double worst = nonlinear::inf_norm(dev);
    trace.push_back(worst);
    // The returned pass is the number of camber updates made, so 0 means the uncambered model
    // already met the targets.
    if (worst <= tol)
      return CamberSolution{std::move(state), camber, dev, trace, worst, scale, pass};
    // Tested after convergence, so up to max_iterations + 1 dead-load solves run before giving up.
    if (pass == options.max_iterations) throw E(E::NotConverged{options.max_iterations, worst, tol, trace});
    if (const auto* cable = std::get_if<cable_static::CableStaticResults>(&state)) {
      // A cable on a target carries part of its camber away: c ← c − d would only contract by
      // 1 − J per pass. Newton on J instead; a frame-only model keeps c ← c − d.
      const form_finding::Columns j = camber_sensitivity(working, numbering, nodes, cable->results.cases.at(0).u_full,
                                                         options.inner.kernel, 1e-7 * scale, pass);
      std::vector<double> change;
      try {
        change = newton_change(j, dev, targets);
      } catch (const form_finding::FormFindingError&) {  // a Jacobi SVD that did not settle
        // Reported with the current pass count and the trace gathered so far.
        throw E(E::NotConverged{pass, worst, tol, trace});
      }
      for (std::size_t t = 0; t < nodes.size(); ++t) camber[t] += change[t];
    } else {
      for (std::size_t t = 0; t < nodes.size(); ++t) camber[t] -= dev[t];
    }
  }
}

}  // namespace brq_analysis::suspension
