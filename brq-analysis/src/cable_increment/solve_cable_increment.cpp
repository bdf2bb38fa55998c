#include "brq_analysis/cable_increment/cable_increment.hpp"
#include "timed_increment.hpp"

#include <stdexcept>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/cable_static/cable_static_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"
#include "cable_static/coupled_newton.hpp"
#include "static/assembly_step.hpp"

namespace brq_analysis::cable_increment {
namespace {

using cable_static::CableSetup;
using E = AnalysisError;

constexpr double kTolRel = 1e-10;
constexpr std::size_t kMaxIterations = 60;
constexpr std::size_t kMaxBacktracks = 40;

CableSetup setup_of(const CableSpec& spec, double l0) {
  CableSetup s;
  s.id = spec.id;
  s.n1 = spec.n1;
  s.n2 = spec.n2;
  s.l0 = l0;
  s.ea = spec.ea;
  s.w = spec.w;
  return s;
}

std::vector<CableSetup> new_setups(std::span<const CableSpec> specs) {
  std::vector<CableSetup> out;
  out.reserve(specs.size());
  for (const CableSpec& s : specs) out.push_back(setup_of(s, s.l0));
  return out;
}

template <typename Step>
auto cable_step(Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const cable_static::CableFailure& f) {
    throw E(E::CoupledCableElement{f.error.what(), f.cable});
  }
}

void check_layout(std::size_t nodes, std::span<const double> u_acc, std::span<const CableSpec> specs) {
  if (u_acc.size() != 6 * nodes)
    throw std::invalid_argument(brq_model::fmt(
        "accumulated displacement vector has length {} but the working model has {} full DOFs (6 per node)",
        u_acc.size(), 6 * nodes));
  for (const CableSpec& s : specs)
    if (s.n1 >= nodes || s.n2 >= nodes)
      throw std::invalid_argument(
          brq_model::fmt("cable element {}: anchor position beyond the working model's {} nodes", s.id, nodes));
}

std::vector<double> delta_cable_term(std::span<const CableSetup> setups,
                                     const cable_static::CableSolutions& cables,
                                     std::span<const double> c_base,
                                     const brq_assembly::NodeRotations& rotations) {
  std::vector<double> dc(c_base.size(), 0.0);
  cable_static::cable_resisting_full(setups, cables, rotations, dc);
  for (std::size_t i = 0; i < dc.size(); ++i) dc[i] -= c_base[i];
  return dc;
}

CaseResult fully_blocked(const brq_model::Model& working, std::span<const double> u_acc,
                         std::span<const CableSpec> specs, const brq_cable::CatenaryOptions& kernel,
                         const brq_assembly::NodeRotations& rotations) {
  const std::vector<brq_model::Vec3> coords = cable_static::detail::node_coords(working);
  const std::vector<double> c_base = baseline_resisting(coords, specs, u_acc, kernel, rotations);
  const std::vector<CableSetup> setups = new_setups(specs);
  const cable_static::CableSolutions cables =
      cable_step([&] { return cable_static::eval_cables(coords, setups, u_acc, kernel); });
  CaseResult result;
  result.u_full.assign(u_acc.size(), 0.0);
  result.reactions =
      cable_static::nodal_to_global(delta_cable_term(setups, cables, c_base, rotations), rotations);
  result.case_id = -1;
  result.non_superposable = true;
  cable_static::detail::require_finite(result.reactions, "cable-increment fully-blocked state");
  return result;
}

}  // namespace

std::vector<double> baseline_resisting(std::span<const brq_model::Vec3> coords,
                                       std::span<const CableSpec> specs, std::span<const double> u_acc,
                                       const brq_cable::CatenaryOptions& kernel,
                                       const brq_assembly::NodeRotations& rotations) {
  check_layout(coords.size(), u_acc, specs);
  std::vector<CableSetup> active;
  for (const CableSpec& s : specs)
    if (s.baseline_l0) active.push_back(setup_of(s, *s.baseline_l0));
  const cable_static::CableSolutions cables =
      cable_step([&] { return cable_static::eval_cables(coords, active, u_acc, kernel); });
  std::vector<double> out(6 * coords.size(), 0.0);
  cable_static::cable_resisting_full(active, cables, rotations, out);
  return out;
}

CaseResult solve_cable_increment(const brq_model::Model& working, std::vector<brq_model::Load> loads,
                                 std::span<const double> u_acc, std::span<const CableSpec> specs,
                                 const brq_cable::CatenaryOptions& kernel) {
  return detail::solve_cable_increment_timed(working, std::move(loads), u_acc, specs, kernel, nullptr);
}

CaseResult detail::solve_cable_increment_timed(const brq_model::Model& working, std::vector<brq_model::Load> loads,
                                               std::span<const double> u_acc, std::span<const CableSpec> specs,
                                               const brq_cable::CatenaryOptions& kernel,
                                               cable_static::detail::NewtonTimes* times) {
  check_layout(working.nodes.size(), u_acc, specs);
  brq_model::LoadCase load_case;
  load_case.id = -1;
  load_case.loads = std::move(loads);

  StaticPipeline frame;
  try {
    frame.index = brq_model::validate(working);
    brq_model::validate_load_case(working, frame.index, load_case);
  } catch (const brq_model::ModelError& e) {
    throw E(E::Model(e));
  }
  frame.rotations = brq_assembly::node_rotations(working, frame.index);
  try {
    frame.dofs = brq_assembly::DofMap::build(working, frame.index);
  } catch (const brq_assembly::AssemblyError& e) {
    if (e.kind() == brq_assembly::AssemblyError::Kind::NoFreeDofs && load_case.loads.empty())
      return fully_blocked(working, u_acc, specs, kernel, frame.rotations);
    throw E(E::Assembly(e));
  }
  cable_static::detail::assemble_frame(working, frame);
  const brq_assembly::LoadVectors case_loads = brq_analysis::detail::assembly_step([&] {
    return brq_assembly::assemble_loads(load_case, frame.index, frame.bars, frame.dofs, frame.rotations);
  });
  const std::vector<double> f = cable_static::detail::folded_load(frame, case_loads);

  const std::vector<brq_model::Vec3> coords = cable_static::detail::node_coords(working);
  cable_static::detail::CoupledProblem problem(frame, coords, new_setups(specs), kernel);
  problem.tol_rel = kTolRel;
  problem.max_iterations = kMaxIterations;
  problem.max_backtracks = kMaxBacktracks;
  problem.times = times;
  if (const std::optional<std::size_t> d = cable_static::detail::unsourced_dof(working, frame, problem.setups))
    throw E(E::CablePhase{{phasing::CablePhaseReject::FreeDofWithoutStiffness,
                           cable_static::free_without_stiffness_text(working.nodes[*d / 6].id, *d % 6)}});

  problem.c_base = baseline_resisting(coords, specs, u_acc, kernel, frame.rotations);
  problem.base.assign(u_acc.begin(), u_acc.end());
  const std::vector<double> du(frame.dofs.n_free, 0.0);
  cable_static::detail::Iterate it = cable_step(
      [&] { return cable_static::detail::evaluate(problem, du, f, case_loads.prescribed); });
  const cable_static::detail::NewtonEnd end =
      cable_static::detail::newton(problem, it, f, case_loads.prescribed);
  if (!end.converged) throw E(E::CoupledNoConvergence{end.steps, it.r, it.tolerance()});

  const std::vector<double> pull = cable_static::nodal_to_global(it.dc, frame.rotations);
  return cable_static::detail::recover(working, load_case, frame, case_loads, it.u, pull,
                                       "cable-increment converged state");
}

}  // namespace brq_analysis::cable_increment
