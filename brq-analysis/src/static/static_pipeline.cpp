// Building the pipeline once, and the solve of a batch of cases or of one case on it.
#include "brq_analysis/static/static_pipeline.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/overflow_names.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/pivot_rule.hpp"
#include "brq_solver/solve_error.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_model/touched_pages.hpp"
#include "static/assembly_step.hpp"
#include "static/held_distance.hpp"
#include "static/overflowed_results.hpp"
#include "static/residual_gate.hpp"

namespace brq_analysis {
namespace {

constexpr const char* kCableSubject =
    "the linear static pipeline (solve_static and everything composed on it)";
constexpr const char* kCableRemedy =
    "solve_cable_static (E2) is the cable-aware driver; linear consumption of the Card-1 K_comb "
    "surrogate (docs/24 s.3.1) is a separate, regime-stamped item";

using detail::assembly_step;

brq_assembly::LoadVectors case_loads(const StaticPipeline& pipe, const brq_model::LoadCase& load_case) {
  return assembly_step([&] {
    return brq_assembly::assemble_loads(load_case, pipe.index, pipe.bars, pipe.dofs, pipe.rotations);
  });
}

// The same with the loaded bars' entries alone: no array over every bar is built.
brq_assembly::CompactLoadVectors compact_case_loads(const StaticPipeline& pipe,
                                                   const brq_model::LoadCase& load_case) {
  return assembly_step([&] {
    return brq_assembly::assemble_loads_compact(load_case, pipe.index, pipe.bars, pipe.dofs, pipe.rotations);
  });
}

// Spring terms that tie a free equation to a prescribed component move to the right-hand side.
// Their finite stiffnesses and displacements may still multiply past the largest double.
void fold_springs(const StaticPipeline& pipe, const brq_model::LoadCase& load_case,
                  std::span<const Prescribed> prescribed, std::vector<double>& rhs) {
  if (pipe.springs.empty() || prescribed.empty()) return;
  fold_spring_kfp_into(pipe.springs, pipe.dofs.map, prescribed, rhs);
  const auto overflowed = std::find_if(rhs.begin(), rhs.end(), [](double x) { return !std::isfinite(x); });
  if (overflowed == rhs.end()) return;
  throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::overflow(brq_model::fmt(
      "load case {}: the springs' forces under the support displacements on {} pass the largest finite number",
      load_case.id,
      brq_assembly::equation_name(pipe.dofs, pipe.index, static_cast<std::size_t>(overflowed - rhs.begin()))))));
}

// The columns of the first `count` cases solved, and the condition probe made beside them.
brq_solver::ConditionProbe solve_columns(const StaticPipeline& pipe, SolutionMatrix& u, std::size_t count) {
  return brq_solver::SparseCholesky::solve_and_probe(pipe.factor, {u.values.data(), u.rows, count});
}

detail::EquationName equation_names(const StaticPipeline& pipe) {
  return [&pipe](std::size_t equation) { return brq_assembly::equation_name(pipe.dofs, pipe.index, equation); };
}

}  // namespace

SolutionMatrix load_columns(std::size_t n, std::size_t count, const std::vector<std::vector<double>>& loads) {
  if (count > loads.size()) throw std::invalid_argument("load_columns: fewer load vectors than columns");
  SolutionMatrix u;
  u.rows = n;
  u.cols = std::max<std::size_t>(count, 1);
  brq_model::resize_on_touched_pages(u.values, n * u.cols);
  brq_model::parallel_for_ordered(count, 1, [&](std::size_t i) {
    const std::size_t m = std::min(n, loads[i].size());
    std::copy_n(loads[i].begin(), m, u.column(i).begin());
  });
  return u;
}

namespace {

// What the factor of AMD's ordering leaves in doubt (brq_solver::mechanism_suspicion): a pivot is
// looked at only when one is small enough to be in doubt, and the factor is probed only then; a
// factor without one costs a pass over its diagonal.
std::optional<brq_solver::SolveError> pivot_in_doubt(const brq_solver::CscMatrix& k,
                                                     const brq_solver::CholeskyFactor& factor) {
  if (!(brq_solver::smallest_pivot_ratio(factor) <= brq_solver::kMechanismPivotRatio)) return std::nullopt;
  const brq_solver::ConditionProbe probe = brq_solver::SparseCholesky::solve_and_probe(factor, {nullptr, k.n, 0});
  return brq_solver::mechanism_suspicion(factor, k, probe.inverse_norm);
}

// An ordering away from the held equations stores at most this many times AMD's values: on chains,
// trees of members and beds it stores as many; a grid ordered by rows would store far more (and its
// factor would need as much more memory), and keeps the verdict of AMD's factor instead.
constexpr std::size_t kMostStoredGrowth = 2;

// The factor of the pipeline's stiffness in an ordering that eliminates away from where it is held,
// when it is not refused: it factors, and its probe finds no pivot that is only rounding
// (brq_solver::condition_refusal, and brq_solver::rounding_pivot_error from kMechanismCondition
// up). Nothing when it is, or when it would store more than kMostStoredGrowth times `amd_stored`
// values. The stages of its ordering go to `stages_used`.
std::optional<brq_solver::CholeskyFactor> factor_away_from_held(const StaticPipeline& pipe, std::size_t amd_stored,
                                                                 std::vector<std::int64_t>& stages_used) {
  std::vector<std::int64_t> stages = detail::stages_away_from_held(pipe);
  brq_solver::SolveResult<brq_solver::SharedSymbolic> analysis =
      brq_solver::SparseCholesky::symbolic_in_stages(pipe.stiffness, stages);
  if (!analysis || analysis.value()->stored_value_count() > kMostStoredGrowth * std::max<std::size_t>(amd_stored, 1))
    return std::nullopt;
  brq_solver::SolveResult<brq_solver::CholeskyFactor> factored =
      brq_solver::SparseCholesky::factor_with_symbolic(analysis.value(), pipe.stiffness);
  if (!factored) return std::nullopt;
  const brq_solver::ConditionProbe probe =
      brq_solver::SparseCholesky::solve_and_probe(factored.value(), {nullptr, pipe.stiffness.n, 0});
  if (brq_solver::condition_refusal(factored.value(), pipe.stiffness, probe.inverse_norm)) return std::nullopt;
  // A pivot was in doubt: from kMechanismCondition up, one the exact checks find only rounding keeps
  // the verdict of AMD's factor.
  if (brq_solver::scaled_condition(pipe.stiffness, probe.inverse_norm) >= brq_solver::kMechanismCondition &&
      brq_solver::rounding_pivot_error(factored.value(), pipe.stiffness))
    return std::nullopt;
  stages_used = std::move(stages);
  return std::move(factored).value();
}

StaticPipeline build_pipeline(const brq_model::Model& model, brq_model::Index index) {
  StaticPipeline pipe = StaticPipeline::assemble_prevalidated(model, std::move(index));
  pipe.factorise();
  return pipe;
}

// What the owner of a pipeline solved once may drop as the solve goes: `loaded` is called once
// every case's loads are assembled, `solved` once every case is solved and gated.
struct SolveSteps {
  std::function<void()> loaded;
  std::function<void()> solved;
};

// Every case of `cases`, in order; when `placed`, the bar records in the placed form.
std::vector<CaseResult> solve_all(const StaticPipeline& pipe, const brq_model::Model& model,
                                  std::span<const brq_model::LoadCase> cases, bool placed,
                                  const SolveSteps& steps = {}) {
  const std::size_t count = cases.size();
  // Each case keeps its loaded bars' entries alone from where its loads are assembled.
  std::vector<CaseLoads> assembled = brq_model::parallel_map_ordered<CaseLoads>(count, 1, [&](std::size_t i) {
    brq_model::check_interrupt();
    CaseLoads one;
    one.push_back(compact_case_loads(pipe, cases[i]));
    return one;
  });
  CaseLoads loads;
  for (CaseLoads& one : assembled) loads.append(std::move(one));
  assembled.clear();
  for (std::size_t i = 0; i < count; ++i) fold_springs(pipe, cases[i], loads.prescribed[i], loads.free[i]);
  if (steps.loaded) steps.loaded();

  SolutionMatrix u = pipe.solve_gated(cases, count, loads.free);
  // The right-hand sides are spent; the recovery reads the other lists and frees them as it goes.
  std::vector<std::vector<double>>().swap(loads.free);
  if (steps.solved) steps.solved();
  brq_model::check_interrupt();
  if (!placed) return pipe.recover_cases(model, cases, count, std::move(u), std::move(loads));
  return pipe.recover_cases(model, cases, count, std::move(u), std::move(loads), {});
}

StaticResults all_results(const StaticPipeline& pipe, const brq_model::Model& model,
                          std::span<const brq_model::LoadCase> cases, bool placed,
                          const SolveSteps& steps = {}) {
  StaticResults results;
  results.cases = solve_all(pipe, model, cases, placed, steps);
  results.node_positions = StaticPipeline::node_index(model.nodes);
  results.dofs_per_node = pipe.dofs.dofs_per_node;
  return results;
}

}  // namespace

StaticPipeline StaticPipeline::build_prevalidated(const brq_model::Model& model, brq_model::Index index) {
  return build_pipeline(model, std::move(index));
}

StaticPipeline StaticPipeline::assemble_prevalidated(const brq_model::Model& model, brq_model::Index index) {
  refuse_cable_elements(model, kCableSubject, kCableRemedy);
  StaticPipeline pipe;
  // Ctrl-C between the steps: each takes under a second on a million-DOF frame.
  brq_model::check_interrupt();
  pipe.dofs = assembly_step([&] { return brq_assembly::DofMap::build(model, index); });
  pipe.rotations = brq_assembly::node_rotations(model, index);
  brq_model::check_interrupt();
  pipe.bars = assembly_step([&] { return brq_assembly::bar_kinematics(model, index, pipe.rotations); });
  brq_model::check_interrupt();
  pipe.springs = assembly_step([&] { return brq_assembly::elastic_springs(model, index); });
  pipe.stiffness = assembly_step([&] {
    brq_solver::CscMatrix k = brq_assembly::assemble_stiffness(pipe.bars, pipe.dofs, pipe.springs);
    brq_assembly::refuse_overflowed_stiffness(k, pipe.bars, pipe.dofs, model, index);
    return k;
  });
  pipe.index = std::move(index);
  return pipe;
}

void StaticPipeline::factorise() {
  const auto named = [this](const brq_solver::SolveError& error) {
    // The unknown whose pivot failed points at the mechanism.
    return AnalysisError(AnalysisError::Solve(detail::with_pivot_unknown(
        error, [this](std::size_t equation) { return brq_assembly::equation_name(dofs, index, equation); })));
  };
  brq_solver::SolveResult<brq_solver::SharedSymbolic> analysis = brq_solver::SparseCholesky::symbolic(stiffness);
  if (!analysis) throw named(analysis.error());
  elimination_stages.clear();
  std::optional<brq_solver::SolveError> doubt;
  {
    brq_solver::SolveResult<brq_solver::CholeskyFactor> factored =
        brq_solver::SparseCholesky::factor_with_symbolic(analysis.value(), stiffness);
    doubt = factored ? pivot_in_doubt(stiffness, factored.value()) : std::optional(factored.error());
    if (!doubt) {
      factor = std::move(factored).value();
      return;
    }
  }  // the factor in doubt is dropped before the other is made
  // A breakdown, or a pivot that may be only rounding: a mechanism only if the factor in an ordering
  // away from the supports has one too (each of its pivots is then that of a part still held).
  std::optional<brq_solver::CholeskyFactor> other =
      factor_away_from_held(*this, analysis.value()->stored_value_count(), elimination_stages);
  if (!other) throw named(*doubt);
  factor = std::move(*other);
}

void StaticPipeline::release_solver() {
  const std::size_t bytes = sizeof(double) * (factor.values.size() + stiffness.values.size());
  factor = brq_solver::CholeskyFactor{};
  stiffness = brq_solver::CscMatrix{};
  // With workers, what the loads and the factorisation freed sits in arenas the recovery's
  // threads mostly do not draw from (0.5 GB at 1M DOF); one thread reuses it all. Below some
  // tens of MB returning it lowers no peak and only costs the next solve fresh pages (a 200-DOF
  // solve took 0.43 ms instead of 0.25).
  constexpr std::size_t kWorthReturning = std::size_t{32} << 20;
  if (brq_model::worker_count() > 1 && bytes >= kWorthReturning) brq_model::release_free_pages();
}

void CaseLoads::push_back(brq_assembly::CompactLoadVectors v) {
  full.push_back(std::move(v.vectors.full));
  free.push_back(std::move(v.vectors.rhs));
  bar_equiv.push_back(std::move(v.loaded_bars));
  released_loads.push_back(std::move(v.vectors.released_loads));
  prescribed.push_back(std::move(v.vectors.prescribed));
}

void CaseLoads::push_back(brq_assembly::LoadVectors v) {
  brq_assembly::CompactLoadVectors compact;
  for (std::size_t b = 0; b < v.bar_equiv.size(); ++b) {
    const brq_elements::Vec12& f = v.bar_equiv[b];
    if (std::any_of(f.begin(), f.end(), [](double x) { return x != 0.0; })) compact.loaded_bars.push_back({b, f});
  }
  std::vector<brq_elements::Vec12>().swap(v.bar_equiv);
  compact.vectors = std::move(v);
  push_back(std::move(compact));
}

void CaseLoads::append(CaseLoads&& more) {
  const auto move_all = [](auto& to, auto& from) {
    for (auto& entry : from) to.push_back(std::move(entry));
  };
  move_all(full, more.full);
  move_all(free, more.free);
  move_all(bar_equiv, more.bar_equiv);
  move_all(released_loads, more.released_loads);
  move_all(prescribed, more.prescribed);
}

StaticResults StaticPipeline::solve_cases(const brq_model::Model& model,
                                          std::span<const brq_model::LoadCase> cases) const {
  return all_results(*this, model, cases, false);
}

std::vector<CaseResult> StaticPipeline::solve_cases_prepared(
    const brq_model::Model& model, std::span<const brq_model::LoadCase> cases) const {
  return solve_all(*this, model, cases, false);
}

SolutionMatrix StaticPipeline::solve_gated(std::span<const brq_model::LoadCase> cases, std::size_t count,
                                           const std::vector<std::vector<double>>& loads) const {
  if (count > loads.size()) throw std::invalid_argument("solve_gated: fewer load vectors than cases");
  SolutionMatrix u = load_columns(dofs.n_free, count, loads);
  const brq_solver::ConditionProbe probe = solve_columns(*this, u, count);
  detail::gate_residuals(stiffness, factor, cases, count, loads, u, probe, equation_names(*this));
  return u;
}

void StaticPipeline::residual_gate(std::span<const brq_model::LoadCase> cases, std::size_t count,
                                   const std::vector<std::vector<double>>& loads,
                                   SolutionMatrix& u) const {
  detail::gate_residuals(stiffness, factor, cases, count, loads, u, std::nullopt, equation_names(*this));
}

SolvedCase StaticPipeline::solve_case(const brq_model::LoadCase& load_case) const {
  SolvedCase solved;
  solved.loads = case_loads(*this, load_case);
  std::vector<std::vector<double>> rhs{solved.loads.rhs};
  fold_springs(*this, load_case, solved.loads.prescribed, rhs[0]);
  const std::span<const brq_model::LoadCase> one(&load_case, 1);
  SolutionMatrix u = solve_gated(one, 1, rhs);
  solved.u_full = scatter_full_displacements(dofs, rotations, u.column(0), solved.loads.prescribed);
  detail::refuse_overflowed_displacements(load_case.id, solved.u_full, index);
  solved.u_free = std::move(u.values);
  return solved;
}

CaseResult StaticPipeline::recover_case_result(const brq_model::Model& model,
                                               const brq_model::LoadCase& load_case,
                                               const SolvedCase& solved) const {
  CaseLoads loads;
  // The spring correction only shapes the solve; the recovery reads the solution itself.
  loads.push_back(solved.loads);
  SolutionMatrix u(dofs.n_free, 1);
  const std::size_t m = std::min(u.values.size(), solved.u_free.size());
  std::copy(solved.u_free.begin(), solved.u_free.begin() + static_cast<std::ptrdiff_t>(m), u.values.begin());
  auto results = recover_cases(model, std::span<const brq_model::LoadCase>(&load_case, 1), 1, u, loads);
  return std::move(results.front());
}

std::unordered_map<std::int64_t, std::size_t> StaticPipeline::node_index(
    std::span<const brq_model::Node> nodes) {
  std::unordered_map<std::int64_t, std::size_t> map;
  map.reserve(nodes.size());
  for (std::size_t p = 0; p < nodes.size(); ++p) map[nodes[p].id] = p;
  return map;
}

StaticResults solve_static(const brq_model::Model& model) {
  StaticPipeline pipe = build_pipeline(model, validate_for_analysis(model));
  SolveSteps steps;
  // The bars' global matrices were last read by the load assembly (settlements).
  steps.loaded = [&pipe] { brq_assembly::release_global_stiffness(pipe.bars); };
  // The recovery reads the bars alone: the factor and the stiffness go before the records grow,
  // which are reserved only then, each by the worker that fills it.
  steps.solved = [&pipe] { pipe.release_solver(); };
  return all_results(pipe, model, model.load_cases, true, steps);
}

brq_model::Index validate_for_analysis(const brq_model::Model& model) {
  try {
    return brq_model::validate(model);
  } catch (const brq_model::ModelError& e) {
    throw AnalysisError(AnalysisError::Model(e));
  }
}

void refuse_cable_elements(const brq_model::Model& model, const char* subject, const char* remedy) {
  if (!model.cable_elements.empty()) throw AnalysisError(AnalysisError::CableRegime{subject, remedy});
}

}  // namespace brq_analysis
