// One-time BLAS set-up for a process that runs its own worker pool.
#pragma once

namespace brq_solver {

// Pins the BLAS library to one thread, so results do not depend on the number of BLAS threads and
// BLAS does not compete with the worker pool. Returns false when the library is a sequential build
// (compiled without locking: concurrent calls from worker threads are then unsafe).
bool init_blas();

}  // namespace brq_solver
