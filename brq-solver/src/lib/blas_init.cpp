// BLAS threading set-up.
#include "brq_solver/blas.hpp"

extern "C" {
void openblas_set_num_threads(int num_threads);
int openblas_get_num_threads(void);
int openblas_get_parallel(void);  // 0 sequential build, 1 pthreads, 2 OpenMP
}

namespace brq_solver {

bool init_blas() {
  if (openblas_get_parallel() == 0) return false;
  openblas_set_num_threads(1);
  return openblas_get_num_threads() == 1;
}

}  // namespace brq_solver
