// RAII over CHOLMOD's per-thread workspace and factor objects, configured the same way for every
// analysis: AMD only (no nested dissection trial), postordered, nothing printed.
#pragma once

#include <cholmod.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/solve_error.hpp"
#include "brq_solver/symbolic_factor.hpp"
#include "permuted_triangle.hpp"

namespace brq_solver::detail {

// Runs CHOLMOD's OpenMP loops on the calling thread, once for the whole process; for tests and
// benchmarks that time or compare against CHOLMOD's own numeric factorisation.
void keep_openmp_on_the_calling_thread();

class CholmodSession {
 public:
  // Simplicial or supernodal layout chosen by CHOLMOD (AUTO), or supernodal forced.
  enum class LayoutChoice { Automatic, ForceSupernodal };

  explicit CholmodSession(LayoutChoice choice);
  ~CholmodSession();
  CholmodSession(const CholmodSession&) = delete;
  CholmodSession& operator=(const CholmodSession&) = delete;

  cholmod_common* get() { return &common_; }

 private:
  cholmod_common common_;
};

struct FactorDeleter {
  cholmod_common* common;
  void operator()(cholmod_factor* factor) const;
};
using FactorPtr = std::unique_ptr<cholmod_factor, FactorDeleter>;

// A read-only CHOLMOD view of an upper triangle (stype = 1), sorted and without duplicates.
cholmod_sparse upper_view(const PermutedTriangle& upper, std::size_t n);
// The same over bare index arrays; a pattern alone when `values` is null.
cholmod_sparse upper_pattern_view(const std::vector<Index>& colptr, const std::vector<Index>& rowind,
                                  std::size_t n, const double* values = nullptr);

// CHOLMOD's analysis in its two halves, the AMD ordering and the rest (elimination tree, counts,
// supernodes), with a look for Ctrl-C between them: each is one call of up to a second on a
// million-DOF frame. The same analysis as one cholmod_l_analyze call; null on failure, with the
// status in the session's common. Given `stages` (one per equation), the ordering is constrained
// AMD instead: every equation of a lower stage is eliminated before any of a higher one.
FactorPtr analyze_in_two_steps(cholmod_sparse& a, CholmodSession& session, std::span<const Index> stages = {});

// The outcome of an analysis that returned no factor: a failed allocation is thrown as
// brq_model::OutOfMemory (MemoryError at the host), never reported as a property of the matrix;
// any other status is a Backend error saying what failed (an index overflow: the factor is too
// large for the library's or BLAS's integers).
SolveError analysis_failure(int status, std::size_t n);

// The analysis CHOLMOD computed, copied into the program's own structure.
std::unique_ptr<SymbolicStructure> structure_of(const cholmod_factor& factor);

}  // namespace brq_solver::detail
