// LAPACK's dsyevd taken apart into its steps, so that Ctrl-C is looked for between them.
#pragma once

#include <cstddef>

namespace brq_analysis::dynamics::detail {

// dsyevd("V" or "N", "L") on the column-major n×n matrix `a`, with the workspace its own query
// asks for: the same operations in the same order, so the same bits. The reduction to
// tridiagonal form and the back transform run block of reflectors by block of reflectors, with a
// look for Ctrl-C before each (brq_model::Interrupted); the tridiagonal solve is one library call.
// Returns dsyevd's info.
int syevd_lower_in_steps(double* a, std::size_t n, double* w, bool vectors);

}  // namespace brq_analysis::dynamics::detail
