// The residual gate on an explicit matrix and factor (the pipeline passes its own).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"

namespace brq_analysis::detail {

// How an overflow names the unknown of an equation: "dz of node 3".
using EquationName = std::function<std::string(std::size_t equation)>;

// Column i of U must solve K·u = loads[i]; see StaticPipeline::residual_gate. A case of finite
// loads whose solution does not fit in a double fails with SolveErrorKind::Overflow naming the
// first such unknown (by `equation_name`, or by its equation number when that is empty).
void gate_residuals(const brq_solver::CscMatrix& k, const brq_solver::CholeskyFactor& factor,
                    std::span<const brq_model::LoadCase> cases, std::size_t count,
                    const std::vector<std::vector<double>>& loads, SolutionMatrix& u,
                    const EquationName& equation_name = {});

}  // namespace brq_analysis::detail
