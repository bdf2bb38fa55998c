// One-thread BLAS for the dense kernels.
#include <limits>
#include <stdexcept>

#include "brq_solver/blas.hpp"
#include "lapack.hpp"

namespace brq_analysis::dynamics::detail {

// The function-local static calls init_blas only on the first call; later calls do nothing.
void pin_blas_threads() {
  static const bool pinned = brq_solver::init_blas();
  (void)pinned;
}

int lapack_int(std::size_t n) {
  // An order above the largest int cannot be passed as an LP64 LAPACK integer, so it throws rather
  // than wrap to a wrong order.
  if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw std::length_error("dense kernel: order beyond the LAPACK integer range");
  return static_cast<int>(n);
}

}  // namespace brq_analysis::dynamics::detail
