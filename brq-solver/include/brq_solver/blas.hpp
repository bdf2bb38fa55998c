// One-time BLAS set-up for a process that runs its own worker pool, and the slack every buffer
// handed to a BLAS or LAPACK kernel carries.
#pragma once

#include <cstddef>
#include <vector>

namespace brq_solver {

// Doubles of slack after a buffer handed to a BLAS or LAPACK kernel. Some OpenBLAS kernels read a
// few doubles past the end of an array they are given, loading a last pair or vector of lanes
// whole and using only its first: the SSE2 dsymv (Prescott, Core2, Atom, Opteron…) up to four
// past its output vector; the dgemm of Bulldozer, Piledriver, Steamroller and Excavator one past
// an output matrix of an odd number of rows. What is read there is never used.
inline constexpr std::size_t kKernelReadSlack = 8;

// v of size n in an allocation that holds kKernelReadSlack written doubles more (zeros where it
// grows). A copy of v is allocated to its size alone: give the copy its own slack.
inline void resize_with_read_slack(std::vector<double>& v, std::size_t n) {
  v.resize(n + kKernelReadSlack);
  v.resize(n);
}

// Pins the BLAS library to one thread, so results do not depend on the number of BLAS threads and
// BLAS does not compete with the worker pool. Returns false when the library is a sequential build
// (compiled without locking: concurrent calls from worker threads are then unsafe).
bool init_blas();

}  // namespace brq_solver
