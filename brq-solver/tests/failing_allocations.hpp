// Allocation failures on demand: while armed, the k-th allocation of the test program (the
// global operator new, or the factorisation library's malloc, calloc and realloc) fails once.
#pragma once

#include <cstddef>

namespace brq_solver::testing {

class FailingAllocation {
 public:
  // Fails the allocation numbered `k` (0-based) from now on, counting both kinds.
  explicit FailingAllocation(std::size_t k);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the k-th allocation was reached (and failed).
  bool failed() const;
};

}  // namespace brq_solver::testing
