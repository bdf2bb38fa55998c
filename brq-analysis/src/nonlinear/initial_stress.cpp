/*
 * Solves each load case with yielding terms by repeated linear solves on one pipeline. Each pass
 * adds correction loads to the case, reads every term's elastic reaction, and sets the next
 * correction to the clamped reaction minus the elastic one. corrected_case builds the working case
 * and a case of the corrections alone; corrected_result recovers the result and credits those
 * corrections to the reactions. After kActiveSetAfter passes an optional active-set finish may
 * supply the answer, which settled_result sends through the same two steps. Every load case starts
 * again from zero corrections.
 */
#include "nonlinear/initial_stress.hpp"

#include <algorithm>
#include <cmath>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/validate.hpp"

namespace brq_analysis::nonlinear {
namespace {

// Relative bound on the change of corrections; solve_yielding_case multiplies it by the reaction
// scale of pass 1.
constexpr double kChangeTol = 1e-10;

// The corrections' own load vector over the full layout (global components).
std::vector<double> correction_full(const StaticPipeline& pipe, const brq_model::LoadCase& extra) {
  try {
    return brq_assembly::assemble_loads(extra, pipe.index, pipe.bars, pipe.dofs, pipe.rotations).full;
  } catch (const brq_assembly::AssemblyError& e) {
    // Assembly failures reach callers as an AnalysisError, the one error type these drivers throw.
    throw AnalysisError(AnalysisError::Assembly(e));
  }
}

// The working case: `load_case` with one correction load per non-zero correction; `extra` receives
// those loads alone.
brq_model::LoadCase corrected_case(const StaticPipeline& pipe, const brq_model::Model& model,
                                   const brq_model::LoadCase& load_case, const YieldingTerms& terms,
                                   std::span<const double> corrections, brq_model::LoadCase& extra) {
  brq_model::LoadCase working = load_case;
  extra = brq_model::LoadCase{load_case.id, load_case.name, {}};
  for (std::size_t i = 0; i < corrections.size(); ++i) {
    // A term whose reaction already lies in its interval adds no load; with every correction zero,
    // extra stays empty and the validation below is skipped.
    if (corrections[i] == 0.0) continue;
    brq_model::Load load = terms.correction_load(i, corrections[i]);
    working.loads.push_back(load);
    // The load is copied into working first and then moved into extra, so both cases hold it.
    extra.loads.push_back(std::move(load));
  }
  if (!extra.loads.empty()) {
    try {
      // Only the added loads are checked here; the loads of load_case are not validated again.
      brq_model::validate_load_case(model, pipe.index, extra);
    } catch (const brq_model::ModelError& e) {
      throw AnalysisError(AnalysisError::Model(e));
    }
  }
  return working;
}

// The result of the working case solved by `solved`, whose reactions take the corrections: the
// solve saw them as loads, the supports delivered them.
CaseResult corrected_result(const StaticPipeline& pipe, const brq_model::Model& model,
                            const brq_model::LoadCase& working, const brq_model::LoadCase& extra,
                            const SolvedCase& solved) {
  CaseResult result = pipe.recover_case_result(model, working, solved);
  if (!extra.loads.empty()) {
    const std::vector<double> added = correction_full(pipe, extra);
    // The solve treated the corrections as applied loads, so adding them to the reactions makes a
    // clamped term report its clamped value; the sum runs over the shorter of the two vectors.
    for (std::size_t k = 0; k < std::min(added.size(), result.reactions.size()); ++k) result.reactions[k] += added[k];
  }
  return result;
}

// The settled answer of a finish as a solved working case.
CaseResult settled_result(const StaticPipeline& pipe, const brq_model::Model& model,
                          const brq_model::LoadCase& load_case, const YieldingTerms& terms, SettledAnswer answer) {
  brq_model::LoadCase extra;
  const brq_model::LoadCase working = corrected_case(pipe, model, load_case, terms, answer.corrections, extra);
  SolvedCase solved;
  try {
    // The displacements come from the finish, so only the loads are assembled; their prescribed
    // part fills the full vector together with u_free.
    solved.loads = brq_assembly::assemble_loads(working, pipe.index, pipe.bars, pipe.dofs, pipe.rotations);
  } catch (const brq_assembly::AssemblyError& e) {
    throw AnalysisError(AnalysisError::Assembly(e));
  }
  solved.u_full = scatter_full_displacements(pipe.dofs, pipe.rotations, answer.u_free, solved.loads.prescribed);
  // Moved only after scatter_full_displacements has read it.
  solved.u_free = std::move(answer.u_free);
  return corrected_result(pipe, model, working, extra, solved);
}

}  // namespace

void refuse_zero_pass_limit(const char* subject, std::uint64_t limit) {
  // Thrown before any solve, reporting 0 passes.
  if (limit == 0) throw AnalysisError(AnalysisError::NotConverged{subject, 0});
}

CaseResult solve_yielding_case(const StaticPipeline& pipe, const brq_model::Model& model,
                               const brq_model::LoadCase& load_case, const YieldingTerms& terms,
                               std::uint64_t limit) {
  // The term count is taken from lower; upper and the callbacks are indexed with the same
  // positions.
  const std::size_t count = terms.lower.size();
  std::vector<double> corr(count, 0.0), next(count, 0.0);
  // The size of the reactions at pass 1, elastic or clamped: the change test is relative to the
  // forces the terms carry, so the same model in other units takes the same passes.
  double scale = 0.0;
  // Passes count from 1, so the limit test throws after exactly `limit` solves when nothing has
  // converged.
  for (std::uint64_t pass = 1;; ++pass) {
    brq_model::LoadCase extra;
    const brq_model::LoadCase working = corrected_case(pipe, model, load_case, terms, corr, extra);
    const SolvedCase solved = pipe.solve_case(working);

    double delta = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
      const double r = terms.elastic_reaction(i, solved);
      // next = clamp(r) − r. Example: interval [−5, 5], r = 8 gives next = −3; r = 2 gives 0.
      next[i] = std::min(terms.upper[i], std::max(terms.lower[i], r)) - r;
      // Only pass 1 sets the scale. Example: reactions 8 and −2 with interval [−5, 5] give scale =
      // max(8, 5, 2, 2) = 8, so convergence needs delta ≤ 8e-10. A scale of 0 accepts only a delta
      // of exactly 0.
      if (pass == 1) scale = std::max({scale, std::abs(r), std::abs(next[i] + r)});
      delta = std::max(delta, std::abs(next[i] - corr[i]));
    }
    // On convergence the result is that of this pass's working case, built with corr rather than
    // next.
    if (delta <= scale * kChangeTol) return corrected_result(pipe, model, working, extra, solved);
    if (pass >= limit) throw AnalysisError(AnalysisError::NotConverged{terms.subject, limit});
    // The finish is tried once, at pass 50, and only when the terms supply one.
    if (pass == kActiveSetAfter && terms.active_set) {
      ActiveSetFinish finish = terms.active_set(load_case, PassState{solved, scale}, limit - pass);
      if (finish.answer) return settled_result(pipe, model, load_case, terms, std::move(*finish.answer));
      // A finish that gave up still spends passes; the loop then goes on from corrections computed
      // at pass 50.
      pass += finish.passes;
      if (pass >= limit) throw AnalysisError(AnalysisError::NotConverged{terms.subject, limit});
    }
    // Swapping reuses both buffers; next is fully rewritten in the following pass.
    corr.swap(next);
  }
}

StaticResults solve_yielding_cases(const StaticPipeline& pipe, const brq_model::Model& model,
                                   const YieldingTerms& terms, std::uint64_t limit) {
  StaticResults results;
  results.node_positions = StaticPipeline::node_index(model.nodes);
  results.dofs_per_node = pipe.dofs.dofs_per_node;
  results.cases.reserve(model.load_cases.size());
  for (const brq_model::LoadCase& load_case : model.load_cases) {
    results.cases.push_back(solve_yielding_case(pipe, model, load_case, terms, limit));
    // Every result is marked so that combinations do not superpose these clamped cases.
    results.cases.back().non_superposable = true;
  }
  return results;
}

}  // namespace brq_analysis::nonlinear
