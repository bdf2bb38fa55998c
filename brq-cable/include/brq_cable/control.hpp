// Tension control: the unstrained length L0 at which a cable between fixed anchors carries a
// target tension, found on the taut branch by bracketing and Brent's method.
#pragma once

#include "brq_cable/kernel.hpp"

#include <cstdint>
#include <utility>

namespace brq_cable::control {

struct TensionTarget {
  enum class Kind : std::uint8_t { Horizontal, EndOne, EndTwo };  // H, T1, T2
  Kind kind = Kind::Horizontal;
  double value = 0.0;
};

// Returns (L0, end forces at L0). Throws CableError.
std::pair<double, kernel::CableEndForces> solve_tension_control(const TensionTarget& target,
                                                                const CatenaryOptions& opts,
                                                                double dx, double dz, double ea,
                                                                double w);

}  // namespace brq_cable::control
