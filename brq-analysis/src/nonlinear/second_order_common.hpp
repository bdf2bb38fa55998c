// Steps shared by the second-order iteration and the buckling bisection; every failure is thrown
// as SecondOrderError.
#pragma once

#include <span>
#include <vector>

#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_analysis/nonlinear/second_order.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_solver/solve_error.hpp"

namespace brq_analysis::nonlinear::detail {

[[noreturn]] void fail(AnalysisError error);
[[noreturn]] void fail_solve(const brq_solver::SolveError& error);
[[noreturn]] void fail_non_finite(const char* what);

// The cable refusal with this operation's subject and remedy.
void refuse_cables(const brq_model::Model& model, const char* subject, const char* remedy);

// Validation and the linear pipeline.
StaticPipeline prepare_pipeline(const brq_model::Model& model);

// KG(N) on the free DOFs, N tension-positive per bar.
brq_solver::CscMatrix geometric(const StaticPipeline& pipe, std::span<const double> axial);

// The matrix of a fixed-pattern list.
brq_solver::CscMatrix build(std::size_t n, std::span<const brq_assembly::Triplet> list);

}  // namespace brq_analysis::nonlinear::detail
