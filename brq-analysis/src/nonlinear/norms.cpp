#include "brq_analysis/nonlinear/norms.hpp"

#include <cmath>
#include <limits>

namespace brq_analysis::nonlinear {

double inf_norm(std::span<const double> v) {
  double m = 0.0;
  for (double x : v) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    const double a = std::fabs(x);
    if (a > m) m = a;
  }
  return m;
}

}  // namespace brq_analysis::nonlinear
