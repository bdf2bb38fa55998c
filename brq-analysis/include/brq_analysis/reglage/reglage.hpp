// Tuning of load-case amplitudes and cable unstrained lengths towards target values or ranges of
// response quantities, minimising a weighted norm of the factors. `solve_reglage` validates and
// resolves the request, then runs the linear path (no cable element) or the cable path; both
// compile each pass into a constrained problem for the dense optimiser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "brq_analysis/reglage/optim.hpp"
#include "brq_analysis/reglage/reg_norm.hpp"
#include "brq_analysis/reglage/reglage_error.hpp"
#include "brq_analysis/reglage/reglage_records.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::reglage {

// Throws ReglageError. The model is read in place and never changed.
ReglageResult solve_reglage(const brq_model::Model& model, std::span<const UnknownEntry> unknowns,
                            std::span<const TargetEntry> targets, RegNorm norm, const ReglageOptions& options);

// The resolved request handed to a path.
struct ResolvedRequest {
  std::vector<ResolvedUnknown> unknowns;
  std::vector<ResolvedTarget> targets;
  std::vector<double> weights;
  Bounds bounds;
};

ReglageResult solve_linear_path(const brq_model::Model& model, std::span<const UnknownEntry> unknowns,
                                std::span<const TargetEntry> targets, RegNorm norm, const ReglageOptions& options,
                                const ResolvedRequest& resolved);

ReglageResult solve_cable_path(const brq_model::Model& model, std::span<const UnknownEntry> unknowns,
                               std::span<const TargetEntry> targets, RegNorm norm, const ReglageOptions& options,
                               const ResolvedRequest& resolved);

// The linearised problem about (x, y): one sensitivity row per target (n values each).
optim::OptimProblem compile_problem(std::size_t n, const std::vector<double>& weights, const Bounds& bounds,
                                    const std::vector<std::vector<double>>& rows,
                                    const std::vector<ResolvedTarget>& targets, const std::vector<double>& y,
                                    const std::vector<double>& x);

struct EqualityRow {
  std::uint64_t target = 0;
  std::vector<double> row;
  double value = 0.0;
};

// Rank test of the equality targets: throws DependentEqualities, ContradictoryEqualities or
// SvdNoConvergence.
void check_equality_structure(const std::vector<EqualityRow>& rows, double svd_rank_tol);

struct NetMultipliers {
  std::vector<double> targets;  // m values; positive: the upper side is active
  std::vector<double> bounds;   // n values
};

NetMultipliers net_multipliers(const optim::OptimSolution& solution, const optim::OptimProblem& problem,
                               std::size_t m, std::size_t n);

// "target 2 upper range side on Displacement { node: 7, dof: 2 }".
std::string describe(const optim::ConstraintRef& row, std::span<const TargetEntry> targets,
                     std::span<const UnknownEntry> unknowns);

// The scaled violation of one target at the observable value y, and the largest over all.
double scaled_violation(const ResolvedTarget& target, double y);
double max_scaled_violation(const std::vector<ResolvedTarget>& targets, const std::vector<double>& y);

}  // namespace brq_analysis::reglage
