// The power-of-two scaling of the quadratic combinations.
#include <cmath>
#include <stdexcept>

#include "modal_sums.hpp"

namespace brq_analysis::dynamics::detail {

double largest_finite_magnitude(std::span<const double> values) {
  double largest = 0.0;
  for (const double v : values)
    if (std::isfinite(v)) largest = std::fmax(largest, std::fabs(v));
  return largest;
}

MagnitudeScale::MagnitudeScale(double largest) {
  if (largest > 0.0 && std::isfinite(largest)) std::frexp(largest, &exponent_);
}

double MagnitudeScale::down(double v) const { return std::ldexp(v, -exponent_); }

std::optional<double> MagnitudeScale::up(double v) const {
  const double out = std::ldexp(v, exponent_);
  if (std::isfinite(v) && !std::isfinite(out)) return std::nullopt;
  return out;
}

void refuse_overflow(const std::string& what) { throw std::overflow_error(what + " exceeds the largest double"); }

double scaled_back(double v, const MagnitudeScale& scale, const std::string& what) {
  const std::optional<double> out = scale.up(v);
  if (!out) refuse_overflow(what);
  return *out;
}

double scaled_root(double s, const MagnitudeScale& scale, const std::string& what) {
  return scaled_back(sqrt_of_sum(s), scale, what);
}

double scaled_sum_of_squares(std::span<const double> values, const MagnitudeScale& scale) {
  double s = 0.0;
  for (const double v : values) {
    const double x = scale.down(v);
    s += x * x;
  }
  return s;
}

double srss_root(std::span<const double> values, const std::string& what) {
  const MagnitudeScale scale(largest_finite_magnitude(values));
  return scaled_root(scaled_sum_of_squares(values, scale), scale, what);
}

}  // namespace brq_analysis::dynamics::detail
