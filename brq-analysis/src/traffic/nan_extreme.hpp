// The larger and smaller of two lane effects, NaN when either is NaN: a lane whose effect is not a
// number must not be passed over as if it could not govern.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace brq_analysis::traffic::detail {

inline double larger_or_nan(double a, double b) {
  return std::isnan(a) || std::isnan(b) ? std::numeric_limits<double>::quiet_NaN() : std::max(a, b);
}

inline double smaller_or_nan(double a, double b) {
  return std::isnan(a) || std::isnan(b) ? std::numeric_limits<double>::quiet_NaN() : std::min(a, b);
}

}  // namespace brq_analysis::traffic::detail
