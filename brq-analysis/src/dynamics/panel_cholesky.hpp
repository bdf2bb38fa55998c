// The dense Cholesky factorisation in column panels, with Ctrl-C looked for between them.
#pragma once

#include <cstddef>

namespace brq_analysis::dynamics::detail {

// Columns per panel: one panel of an order-8000 factor is a fraction of a second of work.
inline constexpr std::size_t kCholeskyPanel = 256;

// Factors the column-major n×n matrix `a` in place into L·Lᵀ (lower triangle read and written),
// as LAPACK's dpotrf does: returns 0, or the 1-based column whose pivot was not positive. A
// matrix of one panel is one dpotrf call. Throws brq_model::Interrupted between panels.
int factor_lower_in_panels(double* a, std::size_t n);

}  // namespace brq_analysis::dynamics::detail
