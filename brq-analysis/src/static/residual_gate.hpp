// The residual gate on an explicit matrix and factor (the pipeline passes its own).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_solver/solve_error.hpp"

namespace brq_analysis::detail {

// How an overflow names the unknown of an equation: "dz of node 3".
using EquationName = std::function<std::string(std::size_t equation)>;

// Column i of U must solve K·u = loads[i]; see StaticPipeline::residual_gate. `probe` is the
// condition probe of the solve that made U (SparseCholesky::solve_and_probe); without it the gate
// makes its own when it has cases to check. A factor the probe refuses (brq_solver::condition_refusal)
// fails first, with or without cases. A case of finite loads whose solution does not fit in a double
// fails with SolveErrorKind::Overflow naming the first such unknown (by `equation_name`, or by its
// equation number when that is empty); a case whose solution keeps no digits, as a mechanism named
// at the factor's rounding pivot (brq_solver::rounding_pivot_error) when it has one, else as a
// near-singular system.
void gate_residuals(const brq_solver::CscMatrix& k, const brq_solver::CholeskyFactor& factor,
                    std::span<const brq_model::LoadCase> cases, std::size_t count,
                    const std::vector<std::vector<double>>& loads, SolutionMatrix& u,
                    std::optional<brq_solver::ConditionProbe> probe, const EquationName& equation_name = {});

// A pivot error that carries its equation, with that unknown named after its detail:
// "Numeric(NonPositivePivot { index: 5 }) at ry of node 3". Any other error as it is.
brq_solver::SolveError with_pivot_unknown(const brq_solver::SolveError& error, const EquationName& equation_name);

}  // namespace brq_analysis::detail
