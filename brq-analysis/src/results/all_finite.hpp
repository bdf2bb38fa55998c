// Whether doubles are all finite, in forms the compiler vectorises: x − x is +0 for a finite x and
// NaN otherwise. A loop over std::isfinite, or a compare of each value's exponent bits, is not
// vectorised, and can keep a caller's own loop from being so.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace brq_analysis::detail {

// A run of any length: the bits of the differences OR to zero only when every value is finite,
// lane by lane.
inline bool all_finite(std::span<const double> run) {
  std::uint64_t bits = 0;
  for (const double x : run) bits |= std::bit_cast<std::uint64_t>(x - x);
  return bits == 0;
}

// A few values kept in registers (a state at a point): the differences summed, NaN once one is.
template <std::size_t N>
bool all_finite(const std::array<double, N>& values) {
  double zero = 0.0;
  for (const double x : values) zero += x - x;
  return zero == 0.0;
}

}  // namespace brq_analysis::detail
