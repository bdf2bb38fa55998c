/*
 * Prepares and runs the initial-state problem. The constructor validates the request on a copy of
 * the model and resolves each unknown to a cable's l0 or to a bar imposed strain appended to the
 * single load case. It then builds the index, DOF map, node rotations, frame stiffness, target
 * equation terms and per-bar unit loads once. Each Gauss-Newton step calls evaluate, which writes
 * the values into the working model and solves it, then cables_at, factor_tangent and jacobian,
 * each fed by the previous result, plus step_caps. All failures are wrapped as FormFindingError.
 */
#include "form_finding/initial_state_problem.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "brq_analysis/nonlinear/node_box.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_elements/frame.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "form_finding/form_common.hpp"

namespace brq_analysis::form_finding {
namespace {

using E = FormFindingError;

// Being noreturn lets callers such as factor_tangent fall through a catch without a return value.
[[noreturn]] void tangent_failure(AnalysisError::Payload payload) {
  throw E(E::Tangent{AnalysisError(std::move(payload))});
}

// The first failing check wins, in this order: options, counts, duplicate unknowns, then each
// target's fields. Example: 3 unknowns with 2 targets gives Underdetermined before any id is
// looked up, and 4 targets with 3 unknowns without least_squares gives Overdetermined.
void check_request(std::span<const FormUnknown> unknowns, std::span<const FormTarget> targets,
                   std::span<const double> init, const FormFindingOptions& options) {
  check_iteration_options(options);
  if (!(std::isfinite(options.svd_rank_tol) && options.svd_rank_tol > 0.0 && options.svd_rank_tol < 1.0))
    throw E(E::BadOptions{"svd_rank_tol must be in (0, 1)"});
  if (unknowns.empty()) throw E(E::NoUnknowns{});
  if (targets.empty()) throw E(E::NoTargets{});
  if (init.size() != unknowns.size()) throw E(E::InitLength{init.size(), unknowns.size()});
  if (targets.size() < unknowns.size()) throw E(E::Underdetermined{unknowns.size(), targets.size()});
  if (targets.size() > unknowns.size() && !options.least_squares)
    throw E(E::Overdetermined{targets.size(), unknowns.size()});
  if (targets.size() > kDenseTargetCap) throw E(E::DenseCap{targets.size(), unknowns.size(), kDenseTargetCap});
  // Compares each unknown with all earlier ones, so the reported index is the later copy.
  for (std::size_t k = 0; k < unknowns.size(); ++k)
    if (std::find(unknowns.begin(), unknowns.begin() + k, unknowns[k]) != unknowns.begin() + k)
      throw E(E::DuplicateUnknown{k});
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const FormTarget& t = targets[i];
    // Only the three global translations 0, 1 and 2 pass.
    if (t.component >= 3) throw E(E::BadComponent{t.node, t.component});
    for (std::size_t j = 0; j < i; ++j)
      if (targets[j].node == t.node && targets[j].component == t.component) throw E(E::DuplicateTarget{i});
    // A non-finite target value is reported as BadOptions.
    if (!std::isfinite(t.value)) throw E(E::BadOptions{"target value must be finite"});
  }
}

// Node id → first position.
std::unordered_map<brq_model::Id, std::size_t> node_positions(const brq_model::Model& model) {
  std::unordered_map<brq_model::Id, std::size_t> map;
  // emplace keeps the first position when an id repeats.
  for (std::size_t p = 0; p < model.nodes.size(); ++p) map.emplace(model.nodes[p].id, p);
  return map;
}

template <typename Record>
std::optional<std::size_t> position_of(const std::vector<Record>& list, brq_model::Id id) {
  // Linear search that returns the first match, or nullopt.
  for (std::size_t p = 0; p < list.size(); ++p)
    if (list[p].id == id) return p;
  return std::nullopt;
}

double coordinate(const brq_model::Vec3& p, std::size_t component) {
  // Component 0 gives x, 1 gives y, and any other value gives z.
  return component == 0 ? p.x : component == 1 ? p.y : p.z;
}

}  // namespace

InitialStateProblem::InitialStateProblem(const brq_model::Model& model, std::span<const FormUnknown> unknowns,
                                         std::span<const FormTarget> targets, std::span<const double> init,
                                         const FormFindingOptions& options)
    : options_(options), working_(model) {
  // Members are initialised first, so working_ is already a copy of the model when this check
  // runs.
  check_request(unknowns, targets, init, options);
  // Exactly one load case is required, since bar unknowns append their strains to it and evaluate
  // reads the first result case.
  if (working_.load_cases.size() != 1)
    throw E(E::Equilibrium{cable_static::CableStaticError(
        cable_static::CableStaticError::NotOneCase{working_.load_cases.size()})});
  const auto nodes = node_positions(working_);
  for (std::size_t k = 0; k < unknowns.size(); ++k) {
    const FormUnknown& u = unknowns[k];
    ResolvedUnknown r;
    r.kind = u.kind;
    if (u.kind == FormUnknown::Kind::Cable) {
      const auto p = position_of(working_.cable_elements, u.id);
      if (!p) throw E(E::MissingCable{u.id});
      // A cable's initial l0 must be finite and positive, while a bar value only needs to be
      // finite.
      if (!(std::isfinite(init[k]) && init[k] > 0.0)) throw E(E::InitOutOfRange{init[k], k});
      r.position = *p;
    } else {
      const auto p = position_of(working_.bars, u.id);
      if (!p) throw E(E::MissingBar{u.id});
      if (!std::isfinite(init[k])) throw E(E::InitOutOfRange{init[k], k});
      const brq_model::Bar& bar = working_.bars[*p];
      const auto n1 = nodes.find(bar.n1), n2 = nodes.find(bar.n2);
      // A bar whose end node is missing is reported as MissingBar.
      if (n1 == nodes.end() || n2 == nodes.end()) throw E(E::MissingBar{u.id});
      const brq_model::Vec3 a = working_.nodes[n1->second].pos, b = working_.nodes[n2->second].pos;
      r.length = brq_elements::bar_length(a, b, bar);
      if (!(std::isfinite(r.length) && r.length > 0.0)) throw E(E::BadOptions{"bar of zero length"});
      r.position = *p;
      std::vector<brq_model::Load>& loads = working_.load_cases.front().loads;
      r.load_position = loads.size();
      // A value delta becomes the strain -delta/L. Example: delta 0.02 on L = 4 gives eps_x =
      // -0.005. The load's index is kept so evaluate can rewrite it in place.
      loads.push_back(brq_model::load::ImposedStrain{u.id, -init[k] / r.length, 0.0, 0.0, 0.0});
    }
    unknowns_.push_back(r);
  }
  for (const FormTarget& t : targets)
    if (!nodes.contains(t.node)) throw E(E::MissingNode{t.node});
  span_scale_ = nonlinear::span_scale(working_.nodes);
  // The tolerance is relative. Example: tol_dev_rel 1e-4 with a span scale of 50 gives 0.005 in
  // model length units.
  tolerance_ = options.tol_dev_rel * span_scale_;

  try {
    // Runs after the imposed strains are appended, so the working case is validated with them. A
    // ModelError is reported as Equilibrium.
    index_ = brq_model::validate(working_);
  } catch (const brq_model::ModelError& e) {
    throw E(E::Equilibrium{cable_static::CableStaticError(
        cable_static::CableStaticError::Analysis{AnalysisError(AnalysisError::Model(e))})});
  }
  std::vector<brq_assembly::BarKinematics> bars;
  try {
    dofs_ = brq_assembly::DofMap::build(working_, index_);
    rotations_ = brq_assembly::node_rotations(working_, index_);
    bars = brq_assembly::bar_kinematics(working_, index_, rotations_);
    // Frame plus elastic springs is assembled once here; cable blocks are added at each step in
    // factor_tangent.
    frame_ = brq_assembly::assemble_stiffness(bars, dofs_, brq_assembly::elastic_springs(working_, index_));
  } catch (const brq_assembly::AssemblyError& e) {
    tangent_failure(AnalysisError::Assembly(e));
  }
  // coords_ follows model node order and is read by the positions from index_.nodes.
  for (const brq_model::Node& n : working_.nodes) coords_.push_back(n.pos);
  for (const FormTarget& t : targets) {
    const std::size_t node = index_.nodes.at(t.node);
    targets_.push_back({global_translation_terms(dofs_, rotations_, node, t.component), node, t.component, t.value});
  }
  unit_bar_loads_.resize(unknowns_.size());
  for (std::size_t k = 0; k < unknowns_.size(); ++k) {
    if (is_cable(k)) continue;
    const brq_model::LoadCase unit{0, std::nullopt,
                                   {brq_model::load::ImposedStrain{unknowns[k].id, -1.0 / unknowns_[k].length}}};
    try {
      unit_bar_loads_[k] = brq_assembly::assemble_loads(unit, index_, bars, dofs_, rotations_).rhs;
    } catch (const brq_assembly::AssemblyError& e) {
      tangent_failure(AnalysisError::Assembly(e));
    }
  }
}

Evaluation InitialStateProblem::evaluate(std::span<const double> values) {
  // The previous values are overwritten, so cables_at and jacobian see the most recently evaluated
  // set.
  for (std::size_t k = 0; k < unknowns_.size(); ++k) {
    const ResolvedUnknown& u = unknowns_[k];
    if (u.kind == FormUnknown::Kind::Cable) {
      working_.cable_elements[u.position].l0 = values[k];
    } else {
      // Reads the strain the constructor appended at load_position.
      auto& strain = std::get<brq_model::load::ImposedStrain>(working_.load_cases.front().loads[u.load_position]);
      strain.eps_x = -values[k] / u.length;
    }
  }
  Evaluation ev;
  ev.state = cable_static::solve_cable_static_impl(working_, options_.cable);
  const std::vector<double>& u_full = ev.state.results.cases.front().u_full;
  for (const ResolvedTarget& t : targets_)
    ev.deviations.push_back(coordinate(coords_[t.node], t.component) + u_full[6 * t.node + t.component] - t.value);
  ev.measure = nonlinear::inf_norm(ev.deviations);
  return ev;
}

// Re-evaluates every cable at the evaluated displacements, in model cable order.
std::vector<CableStateRecord> InitialStateProblem::cables_at(const Evaluation& at) const {
  try {
    return eval_cables_at_state(working_.cable_elements, index_.nodes, coords_,
                                at.state.results.cases.front().u_full, options_.cable.kernel);
  } catch (const cable_static::CableStaticError& e) {
    throw E(E::Equilibrium{e});
  }
}

// Assembly errors and a failed factorisation are both reported as Tangent.
brq_solver::LdltFactor InitialStateProblem::factor_tangent(std::span<const CableStateRecord> cables) const {
  brq_solver::CscMatrix k;
  try {
    const auto triplets = cable_state_tangent_triplets(frame_, cables, rotations_, dofs_.map);
    k = brq_assembly::csc_from_triplets(dofs_.n_free, triplets);
  } catch (const brq_assembly::AssemblyError& e) {
    tangent_failure(AnalysisError::Assembly(e));
  }
  auto factor = brq_solver::SparseLdlt::factor(k);
  if (!factor) tangent_failure(AnalysisError::Solve(factor.error()));
  return std::move(factor).value();
}

// Stacks one right-hand side per unknown, column k at rhs[k·n, k·n+n), and solves them all with
// one multi-column solve. Each target then reads its weighted equation terms to form j[k][i]. A
// target with no terms gets a zero row.
Columns InitialStateProblem::jacobian(std::span<const CableStateRecord> cables,
                                      const brq_solver::LdltFactor& tangent) const {
  const std::size_t n = dofs_.n_free, m = unknowns_.size();
  std::vector<double> rhs(n * m, 0.0);
  std::vector<double> full(dofs_.n_full(), 0.0);
  for (std::size_t k = 0; k < m; ++k) {
    double* column = rhs.data() + k * n;
    if (!is_cable(k)) {
      std::copy(unit_bar_loads_[k].begin(), unit_bar_loads_[k].end(), column);
      continue;
    }
    const CableStateRecord& c = cables[unknowns_[k].position];
    // cable_l0_rhs_full zero-fills full each time, so full can be reused across cables.
    cable_l0_rhs_full(full, c.n1, c.n2, c.forces, rotations_, working_.cable_elements[unknowns_[k].position].w);
    for (std::size_t d = 0; d < full.size(); ++d)
      if (full[d] != 0.0)
        if (const auto eq = dofs_.map[d]) column[*eq] = full[d];
  }
  // With no free DOFs there is nothing to solve, and every column stays zero.
  if (n > 0) brq_solver::SparseLdlt::solve_in_place(tangent, brq_solver::DenseColumns{rhs.data(), n, m});
  Columns j(m, std::vector<double>(targets_.size(), 0.0));
  for (std::size_t k = 0; k < m; ++k)
    for (std::size_t i = 0; i < targets_.size(); ++i)
      for (const EquationTerm& term : targets_[i].terms) j[k][i] += term.weight * rhs[k * n + term.equation];
  return j;
}

// Bars are capped at 5% of L. A cable's cap is 1e-6·l0 plus half of its slack (l0 minus chord, not
// below 0) and its elastic stretch l0·max tension/EA. Example: l0 10, chord 9.8 and max tension/EA
// 0.001 give 1e-5 + 0.5·(0.2 + 0.01) = 0.10501.
std::vector<double> InitialStateProblem::step_caps(std::span<const CableStateRecord> cables,
                                                   std::span<const double> values) const {
  std::vector<double> caps(unknowns_.size(), 0.0);
  for (std::size_t k = 0; k < unknowns_.size(); ++k) {
    const ResolvedUnknown& u = unknowns_[k];
    if (u.kind == FormUnknown::Kind::Bar) {
      caps[k] = 0.05 * u.length;
      continue;
    }
    // cables is indexed by model cable position, matching the order cables_at returns.
    const brq_cable::kernel::CableEndForces& plane = cables[u.position].forces.plane;
    const double l0 = values[k];
    const double chord = std::hypot(cables[u.position].forces.dxh, plane.dz);
    const double ea = working_.cable_elements[u.position].ea;
    caps[k] = 1e-6 * l0 + 0.5 * (std::max(l0 - chord, 0.0) + l0 * std::max(plane.t1(), plane.t2()) / ea);
  }
  return caps;
}

// Fills full with the derivative of the end forces with respect to l0: dh along e_h at both ends
// with opposite signs, dv1 vertical at end 1, and -(w + dv1) at end 2. Each end force is rotated
// into its node frame.
void cable_l0_rhs_full(std::span<double> full, std::size_t n1, std::size_t n2,
                       const brq_cable::element3::CableElementForces& forces,
                       const brq_assembly::NodeRotations& rotations, double w) {
  std::fill(full.begin(), full.end(), 0.0);
  const auto [dh, dv1] = forces.plane.d_dl0();
  const std::array<double, 3>& e = forces.e_h;
  add_force_at_node(full, rotations, n1, {dh * e[0], dh * e[1], dv1});
  add_force_at_node(full, rotations, n2, {-dh * e[0], -dh * e[1], -(w + dv1)});
}

}  // namespace brq_analysis::form_finding
