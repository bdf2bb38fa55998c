// The residual gate on an explicit matrix and factor (the pipeline passes its own).
#pragma once

#include <span>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"

namespace brq_analysis::detail {

// Column i of U must solve K·u = loads[i]; see StaticPipeline::residual_gate.
void gate_residuals(const brq_solver::CscMatrix& k, const brq_solver::CholeskyFactor& factor,
                    std::span<const brq_model::LoadCase> cases, std::size_t count,
                    const std::vector<std::vector<double>>& loads, SolutionMatrix& u);

}  // namespace brq_analysis::detail
