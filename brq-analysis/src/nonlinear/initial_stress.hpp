// The initial-stress loop shared by the yielding soil drivers: one factorised pipeline, per load
// case corrections that turn the elastic reaction of each yielding term into its clamped value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::nonlinear {

// The answer of an active-set finish: the corrections of its settled set (clamped minus elastic
// reaction) and the displacements of the free equations under the case and those corrections.
struct SettledAnswer {
  std::vector<double> corrections;
  std::vector<double> u_free;
};

// What an active-set finish hands back: its answer (absent when it gave up, the passes then going
// on) and the passes (solves) it used.
struct ActiveSetFinish {
  std::optional<SettledAnswer> answer;
  std::uint64_t passes = 0;
};

// Passes of the correction iteration after which an active-set finish, when the terms have one,
// takes over: the iteration converges linearly, and on stiff springs slowly (thousands of passes).
inline constexpr std::uint64_t kActiveSetAfter = 50;

// The pass at which an active-set finish takes over: its solution and the change reference.
struct PassState {
  const SolvedCase& solved;
  double scale = 1.0;
};

// What the loop needs to know of each yielding term (a spring or a bar cap), by term position.
struct YieldingTerms {
  const char* subject = "";  // names the loop in its non-convergence error
  std::vector<double> lower, upper;  // admissible reaction interval per term
  // The load that applies correction c of term i.
  std::function<brq_model::Load(std::size_t i, double c)> correction_load;
  // The elastic reaction of term i in a solved case.
  std::function<double(std::size_t i, const SolvedCase& solved)> elastic_reaction;
  // Optional: the corrections found by an active-set iteration from the last pass, given the
  // passes left.
  std::function<ActiveSetFinish(const brq_model::LoadCase& load_case, const PassState& pass,
                                std::uint64_t passes_left)>
      active_set;
};

// The refusal of a pass limit of 0, before any work.
void refuse_zero_pass_limit(const char* subject, std::uint64_t limit);

// Passes of one load case until max |c' − c| ≤ 1e-10 · (the largest |R| or clamped R of pass 1),
// at most `limit` (AnalysisError NotConverged beyond). When kActiveSetAfter passes have not converged and the
// terms have an active-set finish, its answer (its solves counting as passes) is the case's: the
// working case with its corrections, recovered from its displacements. The reactions of the result
// include the corrections, so that a clamped term reports its clamped value; displacements and bar
// forces are those of the last working case.
CaseResult solve_yielding_case(const StaticPipeline& pipe, const brq_model::Model& model,
                               const brq_model::LoadCase& load_case, const YieldingTerms& terms,
                               std::uint64_t limit);

// Every case of the model through solve_yielding_case, marked non-superposable.
StaticResults solve_yielding_cases(const StaticPipeline& pipe, const brq_model::Model& model,
                                   const YieldingTerms& terms, std::uint64_t limit);

}  // namespace brq_analysis::nonlinear
