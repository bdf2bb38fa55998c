// The wheel-pattern placements both influence surfaces answer, one body for either kind.
#pragma once

#include <cstdint>
#include <vector>

#include "brq_py/classes.hpp"
#include "brq_py/patterns.hpp"
#include "py_values.hpp"

namespace brasquel::surface {

template <typename S>
Ref place_pattern(const S& self, const std::vector<brq_analysis::Wheel>& wheels, std::uint64_t steps_x,
                  std::uint64_t steps_y) {
  const auto [high, low] = self.place_pattern_extreme(wheels, steps_x, steps_y);
  return values::tuple(values::f64(high), values::f64(low));
}
template <typename S>
constexpr Method kPlacePattern{
    Sig{"place_pattern", arg("wheels", convert::wheel_list), u64("steps_x", 100), u64("steps_y", 20)},
    &place_pattern<S>,
    "`(max, min)` of the `(dx, dy, load)` wheels swept over the deck on a grid of positions, every\n"
    "wheel crossing the whole surface."};

template <typename S>
Ref convoy(const S& self, const std::vector<brq_analysis::Wheel>& wheels, std::uint64_t steps_x,
           std::uint64_t steps_y, bool both_sens) {
  const auto [high, low] = self.convoy_extreme(wheels, steps_x, steps_y, both_sens);
  return values::tuple(values::f64(high), values::f64(low));
}
template <typename S>
constexpr Method kConvoy{Sig{"convoy", arg("wheels", convert::wheel_list), u64("steps_x", 100),
                             u64("steps_y", 20), flag("both_sens", true)},
                         &convoy<S>,
                         "`place_pattern`, and with `both_sens` also the pattern mirrored along X: the larger\n"
                         "maximum and the smaller minimum."};

}  // namespace brasquel::surface
