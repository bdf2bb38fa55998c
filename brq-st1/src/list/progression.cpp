// Exactness of the terms of an arithmetic series of doubles, shared by list intervals, FAIRE loops
// and GENER.
#include <cmath>
#include <limits>

#include "brq_st1/list.hpp"

namespace brq_st1::list {

namespace {

constexpr double kIdRangeEdge = 9223372036854775808.0;  // 2^63

// Below 2^53 every whole number is a double.
bool below_2_to_53(double x) {
  return std::abs(x) < std::ldexp(1.0, std::numeric_limits<double>::digits);
}

}  // namespace

bool exact_progression_value(double first, double step, double k) {
  const double product = step * k;
  const double sum = first + product;
  if (below_2_to_53(first) && below_2_to_53(product) && below_2_to_53(sum)) return true;
  // The rounding errors of the product (by a fused multiply-add) and of the sum (two-sum).
  const double product_error = std::fma(step, k, -product);
  const double first_part = sum - product;
  const double sum_error = (first - first_part) + (product - (sum - first_part));
  return product_error == 0.0 && sum_error == 0.0;
}

bool progression_below_2_to_53(double first, double step, std::uint64_t count) {
  if (count == 0) return true;
  // Rounding is monotonic, so |step·k| grows with k and first + step·k moves one way.
  const double last = static_cast<double>(count - 1);
  return below_2_to_53(first) && below_2_to_53(step * last) && below_2_to_53(first + step * last);
}

std::optional<std::uint64_t> first_rounding_term(double first, double step, std::uint64_t count) {
  if (progression_below_2_to_53(first, step, count)) return std::nullopt;
  for (std::uint64_t j = 0; j < count; ++j) {
    const double k = static_cast<double>(j);
    if (std::fabs(first + step * k) <= kIdRangeEdge && !exact_progression_value(first, step, k)) return j;
  }
  return std::nullopt;
}

}  // namespace brq_st1::list
