// Dense singular value decomposition by one-sided Jacobi rotations, and the minimum-norm
// least-squares step built on it. Small dense problems only (Gauss-Newton Jacobians, row sets of
// an equality structure); matrices are lists of columns.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace brq_analysis::form_finding {

using Columns = std::vector<std::vector<double>>;

inline constexpr std::uint64_t kJacobiSweepLimit = 60;

// Rotates the n columns of `columns` in place until they are mutually orthogonal (pairs i < j in
// order; a pair is skipped when either column is zero or |a_i·a_j| <= 1e-13·‖a_i‖‖a_j‖) and
// overwrites `v` with the n × n rotation V (n columns of length n). Returns σ_k = ‖a_k‖ in
// column order, unsorted: the rotated columns are σ_k times the left singular vectors. Dot
// products run over the common length of the two columns. Throws FormFindingError
// SvdNoConvergence when 60 sweeps still rotate.
std::vector<double> jacobi_svd(Columns& columns, Columns& v);

struct SvdStep {
  std::vector<double> x;  // one value per column
  double sigma_ratio = 0.0;  // σmin/σmax, 0 when σmax is not > 0
};

// The minimum-norm least-squares solution of A·x = rhs, A given by its columns (one value per
// row each). Throws FormFindingError RankDeficient unless σmin/σmax >= rank_tol (a NaN ratio is
// refused), SvdNoConvergence from jacobi_svd.
SvdStep svd_solve(const Columns& a, std::span<const double> rhs, double rank_tol);

}  // namespace brq_analysis::form_finding
