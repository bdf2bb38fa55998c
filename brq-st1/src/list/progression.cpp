// Exactness of one term of an arithmetic series of doubles, shared by list intervals and GENER.
#include <cmath>
#include <limits>

#include "brq_st1/list.hpp"

namespace brq_st1::list {

bool exact_progression_value(double first, double step, double k) {
  const double product = step * k;
  const double sum = first + product;
  const double every_whole_number = std::ldexp(1.0, std::numeric_limits<double>::digits);
  const auto below = [every_whole_number](double x) { return std::abs(x) < every_whole_number; };
  if (below(first) && below(product) && below(sum)) return true;
  // The rounding errors of the product (by a fused multiply-add) and of the sum (two-sum).
  const double product_error = std::fma(step, k, -product);
  const double first_part = sum - product;
  const double sum_error = (first - first_part) + (product - (sum - first_part));
  return product_error == 0.0 && sum_error == 0.0;
}

}  // namespace brq_st1::list
