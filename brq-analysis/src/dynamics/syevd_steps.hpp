// LAPACK's dsyevd taken apart into its steps, so that Ctrl-C is looked for between them.
#pragma once

#include <cstddef>
#include <span>

namespace brq_analysis::dynamics::detail {

// Workspace of the decomposition of order n: the size dsyevd's own query asks for, which fixes the
// block sizes of its steps, and kKernelReadSlack doubles after it (lapack.hpp).
struct SyevdWorkspaceSize {
  std::size_t doubles = 0, ints = 0;
};
SyevdWorkspaceSize syevd_workspace_size(std::size_t n, bool vectors);

// dsyevd("V" or "N", "L") on the column-major n×n matrix `a`: the same operations in the same
// order on the same workspace layout, so the same bits. The reduction to tridiagonal form and the
// back transform run block of reflectors by block of reflectors, with a look for Ctrl-C before
// each (brq_model::Interrupted); the tridiagonal solve is one library call. `work` and `iwork`
// hold at least syevd_workspace_size(n, vectors). Returns dsyevd's info.
int syevd_lower_in_steps(double* a, std::size_t n, double* w, bool vectors, std::span<double> work,
                         std::span<int> iwork);
// The same with a workspace of its own.
int syevd_lower_in_steps(double* a, std::size_t n, double* w, bool vectors);

}  // namespace brq_analysis::dynamics::detail
