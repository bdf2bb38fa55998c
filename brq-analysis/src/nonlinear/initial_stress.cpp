#include "nonlinear/initial_stress.hpp"

#include <algorithm>
#include <cmath>

#include "brq_analysis/analysis_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/validate.hpp"

namespace brq_analysis::nonlinear {
namespace {

constexpr double kChangeTol = 1e-10;

// The corrections' own load vector over the full layout (global components).
std::vector<double> correction_full(const StaticPipeline& pipe, const brq_model::LoadCase& extra) {
  try {
    return brq_assembly::assemble_loads(extra, pipe.index, pipe.bars, pipe.dofs, pipe.rotations).full;
  } catch (const brq_assembly::AssemblyError& e) {
    throw AnalysisError(AnalysisError::Assembly(e));
  }
}

}  // namespace

void refuse_zero_pass_limit(const char* subject, std::uint64_t limit) {
  if (limit == 0) throw AnalysisError(AnalysisError::NotConverged{subject, 0});
}

CaseResult solve_yielding_case(const StaticPipeline& pipe, const brq_model::Model& model,
                               const brq_model::LoadCase& load_case, const YieldingTerms& terms,
                               std::uint64_t limit) {
  const std::size_t count = terms.lower.size();
  std::vector<double> corr(count, 0.0), next(count, 0.0), reaction(count, 0.0);
  double scale = 1.0;
  // Whether an active-set finish handed back the corrections of a settled set, and whether every
  // pass since then changed them by no more than the change test relative to their own size.
  bool finished = false, at_floor = true;
  for (std::uint64_t pass = 1;; ++pass) {
    brq_model::LoadCase working = load_case;
    brq_model::LoadCase extra{load_case.id, load_case.name, {}};
    for (std::size_t i = 0; i < count; ++i) {
      if (corr[i] == 0.0) continue;
      brq_model::Load load = terms.correction_load(i, corr[i]);
      working.loads.push_back(load);
      extra.loads.push_back(std::move(load));
    }
    if (!extra.loads.empty()) {
      try {
        brq_model::validate_load_case(model, pipe.index, extra);
      } catch (const brq_model::ModelError& e) {
        throw AnalysisError(AnalysisError::Model(e));
      }
    }
    const SolvedCase solved = pipe.solve_case(working);

    double delta = 0.0, largest = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
      const double r = terms.elastic_reaction(i, solved);
      reaction[i] = r;
      next[i] = std::min(terms.upper[i], std::max(terms.lower[i], r)) - r;
      if (pass == 1) scale = std::max(scale, std::abs(r));
      delta = std::max(delta, std::abs(next[i] - corr[i]));
      largest = std::max(largest, std::abs(next[i]));
    }
    if (finished) at_floor = at_floor && delta <= std::max(scale, largest) * kChangeTol;
    // At the pass limit, the answer of a settled set stands when the passes since kept it to
    // rounding: corrections far larger than the first reactions (a long structure lifted off its
    // springs) leave the rounding floor of the change above the test.
    const bool floor_stands = pass >= limit && finished && at_floor;
    if (delta <= scale * kChangeTol || floor_stands) {
      CaseResult result = pipe.recover_case_result(model, working, solved);
      // The corrections stand for the clamped part of the soil reaction: the solve saw them as
      // loads, the supports delivered them.
      if (!extra.loads.empty()) {
        const std::vector<double> added = correction_full(pipe, extra);
        for (std::size_t k = 0; k < std::min(added.size(), result.reactions.size()); ++k)
          result.reactions[k] += added[k];
      }
      return result;
    }
    if (pass >= limit) throw AnalysisError(AnalysisError::NotConverged{terms.subject, limit});
    corr.swap(next);
    if (pass == kActiveSetAfter && terms.active_set) {
      // `next` now holds the corrections this pass applied.
      ActiveSetFinish finish = terms.active_set(load_case, PassState{solved, next, reaction, scale}, limit - pass);
      pass += finish.passes;
      if (finish.corrections) {
        corr = std::move(*finish.corrections);
        finished = true;
      }
      if (pass >= limit) throw AnalysisError(AnalysisError::NotConverged{terms.subject, limit});
    }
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
    results.cases.back().non_superposable = true;
  }
  return results;
}

}  // namespace brq_analysis::nonlinear
