// Values linear in some inputs (a load's equivalent nodal loads, the coefficients of its density)
// whose intermediate sums may pass the largest double although the values themselves fit.
#pragma once

#include <algorithm>
#include <cmath>

namespace brq_model {

// compute(shift) evaluates the values of the inputs scaled by 2^-shift. It is called with shift 0,
// and when a value is not finite (7·a + 3·b of densities near the largest double, say) once more
// with the shift that brings the largest input magnitude `largest` into [0.5, 1), its values then
// scaled back. Scaling by a power of two is exact, so values that fit come out right and the
// first evaluation's bits are kept whenever its sums stay finite; a value that truly passes the
// largest double stays infinite.
template <typename Compute>
auto linear_without_overflow(double largest, Compute&& compute) {
  auto values = compute(0);
  const auto finite = [](double v) { return std::isfinite(v); };
  if (std::all_of(values.begin(), values.end(), finite) || !(largest > 0.0) || !std::isfinite(largest))
    return values;
  int shift = 0;
  std::frexp(largest, &shift);
  values = compute(shift);
  for (double& v : values) v = std::ldexp(v, shift);
  return values;
}

}  // namespace brq_model
