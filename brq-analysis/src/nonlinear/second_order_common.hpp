// Steps shared by the second-order iteration and the buckling bisection; every failure is thrown
// as SecondOrderError.
#pragma once

#include <span>
#include <vector>

#include "brq_analysis/nonlinear/fixed_pattern.hpp"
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
// The same in two steps: validation and assembly, then the factorisation.
StaticPipeline prepare_assembled(const brq_model::Model& model);
void factorise(StaticPipeline& pipe);

// KG(N) on the free DOFs, N tension-positive per bar.
brq_solver::CscMatrix geometric(const StaticPipeline& pipe, std::span<const double> axial);

// KG(N) on the free DOFs written into `kg`, which has the structure of the template of `sums`.
void geometric_on_template(const StaticPipeline& pipe, const GeometricOnTemplate& sums,
                           std::span<const double> axial, brq_solver::CscMatrix& kg);

// The matrix of a fixed-pattern list, to be refilled as the list's values change.
FixedPatternMatrix fixed_pattern(std::size_t n, std::span<const brq_assembly::Triplet> list);

// The twelve global displacements of a bar's origin and extremity nodes.
brq_elements::Vec12 bar_displacements(const brq_assembly::BarKinematics& bar, std::span<const double> u_full);

// Tension-positive axial force of every bar for the displacements u_full (six per node) and the
// bars' fixed-end forces of `loads`: the mean of its two ends as the linear recovery reports them.
std::vector<double> axial_forces(const StaticPipeline& pipe, const brq_assembly::LoadVectors& loads,
                                 std::span<const double> u_full);

// The geometric share of a state under the axial forces `axial` (bar positions): reactions
// −KG·d in global axes, through the bar's release condensation and rigid end links as KG was
// assembled, and bar forces −KG_l·d_l. Reactions may come out non-finite: the caller checks.
void add_geometric_share(const StaticPipeline& pipe, std::span<const double> axial, CaseResult& result);

// True when ‖r‖∞ is down to the rounding of its terms: at most a few eps times
// max_i Σ_j (|K_ij| + |KG_ij|)·|u_j|, since the products K·u and KG·u cancel and can be far
// smaller than the terms. False when any term is not finite. `work` holds n values.
bool residual_at_rounding(double residual_norm, const brq_solver::CscMatrix& k, const brq_solver::CscMatrix& kg,
                          std::span<const double> u, std::vector<double>& work);
// The same in two steps, the elastic terms first (they need not wait for KG): `work` from
// elastic_abs_products is what residual_at_rounding_after adds the geometric terms to.
void elastic_abs_products(const brq_solver::CscMatrix& k, std::span<const double> u, std::vector<double>& work);
bool residual_at_rounding_after(double residual_norm, const brq_solver::CscMatrix& kg, std::span<const double> u,
                                std::vector<double>& work);

// The relative change of u that the solve itself cannot resolve: a few times ‖δ‖∞/‖u‖∞, δ the
// refinement correction K_T⁻¹·(f − K_T·u) of u = K_T⁻¹·f through `factor`. NaN when δ or u is not
// finite. `work` holds n values.
double solve_noise(const brq_solver::CscMatrix& kt, const brq_solver::LdltFactor& factor, std::span<const double> f,
                   std::span<const double> u, std::vector<double>& work);

}  // namespace brq_analysis::nonlinear::detail
