// The stepping core of the direct Newmark/HHT integration. Force rows come from a provider and
// every instant (u, v, a) goes to a visitor, so a long record can be integrated without holding
// it; time_integrate provides stored rows and collects every instant.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "brq_analysis/dynamics/dense_kernels.hpp"
#include "brq_analysis/dynamics/time_integration.hpp"
#include "dense_model.hpp"

namespace brq_analysis::dynamics::detail {

// The exact non-zeros of a dense matrix, column by column in increasing row order. Its product
// sums each row in increasing column order, as matvec does, so for finite x the bits are matvec's.
struct ColumnNonzeros {
  std::size_t n = 0;
  std::vector<std::size_t> colptr;
  std::vector<std::size_t> rows;
  std::vector<double> values;

  static ColumnNonzeros of(const DenseMatrix& a);
  std::vector<double> times(std::span<const double> x) const;
};

// A Cholesky factor kept by its non-zeros: the forward substitution starts each row at its first
// non-zero (rows packed from there), the transposed one runs over each column's non-zeros. Both
// sum in the order of forward_subst and back_subst_t, so for finite values the bits are
// chol_solve's; the dense factor is not kept.
struct EnvelopeFactor {
  std::vector<std::size_t> row_first;  // first non-zero column of row i
  std::vector<std::size_t> row_start;  // offset of row i in `packed_rows`
  std::vector<double> packed_rows;     // L(i, row_first[i] .. i)
  ColumnNonzeros columns;              // L by columns, diagonal first in each

  static EnvelopeFactor of(const DenseMatrix& l);
  std::vector<double> solve(std::span<const double> b) const;
};

// The refusal words of the direct integration, for every caller that prepares its model.
const DenseRoad& time_integration_road();

// K, M and C of a run, and the two factors (of M and of the effective matrix), made once.
struct NewmarkOperators {
  ColumnNonzeros stiffness;
  ColumnNonzeros mass;
  ColumnNonzeros damping;
  EnvelopeFactor mass_factor;
  EnvelopeFactor effective_factor;
};

// C = a·M + b·K and K_eff = M + γ(1 + α)Δt·C + β(1 + α)Δt²·K, entry by entry; M and K_eff are
// factorised. Throws AnalysisError "time_integrate: mass matrix not positive-definite", then
// "time_integrate: effective matrix not positive-definite".
NewmarkOperators newmark_operators(const DenseMatrix& stiffness, const DenseMatrix& mass, double rayleigh_a,
                                   double rayleigh_b, const NewmarkParams& params, double dt);

// Row k of the force record (n values), asked for once each, k = 0, 1, … in order; the span
// need only stay valid until the next call.
using ForceRows = std::function<std::span<const double>(std::size_t k)>;
// One instant, t_0 first; the spans are valid during the call.
using InstantVisitor =
    std::function<void(std::span<const double> u, std::span<const double> v, std::span<const double> a)>;

// The undamped stability limit of ω·Δt for a plain Newmark scheme that is only conditionally
// stable (α = 0, γ ≥ ½, β < γ/2): 1/√(γ/2 − β), √12 for linear acceleration. Absent for the
// unconditionally stable schemes and for those no Δt makes stable.
std::optional<double> newmark_stability_limit(const NewmarkParams& params);

// The refusal of a run whose response stopped being finite at instant `step` (t = step·Δt):
// `who` names the integration and `what` the quantity (the response, or a mode with its ω·Δt).
[[noreturn]] void refuse_non_finite_response(std::string_view who, std::string_view what, const NewmarkParams& params,
                                             double dt, std::size_t step);

// Integrates from (u0, v0) (empty: zeros) over `row_count` force rows (none: a zero load at t_0)
// and hands max(row_count, 1) instants to `visit`. Lengths are the caller's to check. An instant
// that is not finite (a conditionally stable scheme beyond its limit) ends the run with
// refuse_non_finite_response before it is visited.
void newmark_steps(const NewmarkOperators& ops, const NewmarkParams& params, double dt,
                   std::span<const double> u0, std::span<const double> v0, std::size_t row_count,
                   const ForceRows& rows, const InstantVisitor& visit);

}  // namespace brq_analysis::dynamics::detail
