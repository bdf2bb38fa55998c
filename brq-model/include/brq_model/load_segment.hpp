// The loaded part [x1, x2] of a part-length bar load (relative abscissae): when it counts as the
// whole bar and when as nothing. The load vectors and the recovery along the bar share these.
#pragma once

#include <algorithm>

namespace brq_model {

// Within 1e-12 of the bar's ends a part-length load covers the whole bar.
inline bool covers_whole_bar(double x1, double x2) { return x1 <= 1e-12 && x2 >= 0.999999999999; }

// A loaded part no wider than 1e-12 of the bar (or not a number) loads nothing: its resultant is
// below rounding, and its slope (w2 − w1)/(x2 − x1) would overflow.
inline bool loads_nothing(double x1, double x2) {
  const double width = std::clamp(std::max(x1, x2), 0.0, 1.0) - std::clamp(std::min(x1, x2), 0.0, 1.0);
  return !(width > 1e-12);
}

}  // namespace brq_model
