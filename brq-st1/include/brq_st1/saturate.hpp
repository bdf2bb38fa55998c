// Float to integer conversion that never overflows: every id, count and index read from a deck
// number goes through here.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace brq_st1 {

enum class Rounding { Truncate, HalfAwayFromZero };

// NaN gives 0; values beyond the type's range give its nearest bound.
template <std::integral T>
T saturating_cast(double value, Rounding rounding) {
  if (std::isnan(value)) return T{0};
  const double r = rounding == Rounding::Truncate ? std::trunc(value) : std::round(value);
  // 2^digits is the first value above the range and is exact as a double.
  const double above = std::ldexp(1.0, std::numeric_limits<T>::digits);
  if (r >= above) return std::numeric_limits<T>::max();
  if (r <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return static_cast<T>(r);
}

// Whether the double nearest `whole` is `whole` itself (always below 2^53 in magnitude).
inline bool double_holds(std::int64_t whole) {
  const double d = static_cast<double>(whole);
  return d < std::ldexp(1.0, 63) && static_cast<std::int64_t>(d) == whole;
}

}  // namespace brq_st1
