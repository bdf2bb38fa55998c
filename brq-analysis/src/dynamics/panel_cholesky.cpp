// Left-looking blocked Cholesky (the order of LAPACK's reference dpotrf): each panel takes the
// updates of the panels left of it, is factored, then solved below its diagonal block. A single
// dpotrf call of a few thousand columns runs for seconds with no way to stop it.
#include "panel_cholesky.hpp"

#include <algorithm>

#include "brq_model/interrupt.hpp"
#include "lapack.hpp"

namespace brq_analysis::dynamics::detail {

int factor_lower_in_panels(double* a, std::size_t n) {
  pin_blas_threads();
  const int order = lapack_int(n);
  const auto at = [&](int i, int j) { return a + static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i); };
  const double one = 1.0, minus_one = -1.0;
  const int panel = static_cast<int>(kCholeskyPanel);
  for (int j = 0; j < order; j += panel) {
    brq_model::check_interrupt();
    const int width = std::min(panel, order - j);
    const int below = order - j - width;
    if (j > 0) dsyrk_("L", "N", &width, &j, &minus_one, at(j, 0), &order, &one, at(j, j), &order, 1, 1);
    int info = 0;
    dpotrf_("L", &width, at(j, j), &order, &info, 1);
    if (info != 0) return j + info;
    if (below == 0) continue;
    if (j > 0)
      dgemm_("N", "T", &below, &width, &j, &minus_one, at(j + width, 0), &order, at(j, 0), &order, &one,
             at(j + width, j), &order, 1, 1);
    dtrsm_("R", "L", "T", "N", &below, &width, &one, at(j, j), &order, at(j + width, j), &order, 1, 1, 1, 1);
  }
  brq_model::check_interrupt();
  return 0;
}

}  // namespace brq_analysis::dynamics::detail
