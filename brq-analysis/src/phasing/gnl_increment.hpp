// The two non-linear increment solvers behind PhasingCtx::solve_increment_gnl, with the profile
// of the second-order iteration for the benchmarks and the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "brq_analysis/phasing/increment_context.hpp"

namespace brq_analysis::gnl_increment {

struct SecondOrderProfile {
  std::uint64_t iterations = 0;         // tangent factorisations; 0 when no bar carries axial force
  std::uint64_t symbolic_analyses = 0;  // 1 whenever a tangent was factorised
  std::vector<double> factor_seconds;   // per factorisation; the first includes the analysis
};

// solve_increment_gnl with the second-order profile written to `profile` when given.
CaseResult solve_gnl(const phasing::PhasingCtx& ctx, const phasing::ActiveView& view, const CaseResult& acc,
                     phasing::AnalysisRegime regime, std::vector<brq_model::Load> loads,
                     SecondOrderProfile* profile = nullptr);

// On the working model of the view; the result in full layout.
CaseResult solve_increment_second_order(const phasing::PhasingCtx& ctx, const brq_model::Model& working,
                                        const CaseResult& acc, std::vector<brq_model::Load> loads,
                                        SecondOrderProfile* profile);
CaseResult solve_increment_corotational(const phasing::PhasingCtx& ctx, brq_model::Model working,
                                        const CaseResult& acc, std::vector<brq_model::Load> loads);

}  // namespace brq_analysis::gnl_increment
