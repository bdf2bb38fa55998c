/*
 * Computes the Euclidean norm by a plain sum of squares and, when that overflows, rescales by the
 * largest magnitude's power of two.
 */
#include "brq_model/euclidean_norm.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brq_model {

double euclidean_norm(std::span<const double> v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  if (std::isfinite(s)) return std::sqrt(s);
  double largest = 0.0;
  for (double x : v) {
    if (std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
    largest = std::max(largest, std::fabs(x));
  }
  if (std::isinf(largest)) return largest;
  // Scaling by 2^-exponent is exact and keeps every entry below 1 in magnitude, so the squares
  // cannot overflow.
  int exponent = 0;
  std::frexp(largest, &exponent);
  double scaled = 0.0;
  for (double x : v) {
    const double y = std::ldexp(x, -exponent);
    scaled += y * y;
  }
  return std::ldexp(std::sqrt(scaled), exponent);
}

}  // namespace brq_model
