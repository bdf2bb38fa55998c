// Choice of the number of leading modes by cumulative effective-mass ratio.
#pragma once

#include <cstddef>
#include <span>

#include "brq_analysis/dynamics/modal.hpp"

namespace brq_analysis::mass_damping {

// Smallest k such that modes 0..k-1 reach `target` in every listed direction d ≤ 5 with positive
// total mass; 0 when no direction qualifies, the mode count when the target is never reached.
std::size_t select_modes_each_direction(const dynamics::ModalResult& modal, std::span<const std::size_t> directions,
                                        double target);

}  // namespace brq_analysis::mass_damping
