// Choice of the number of leading modes by cumulative effective-mass ratio or by frequency.
#pragma once

#include <cstddef>
#include <span>

#include "brq_analysis/dynamics/modal.hpp"

namespace brq_analysis::mass_damping {

// Smallest k such that modes 0..k-1 reach `target` in every listed direction d ≤ 5 with positive
// total mass; 0 when no direction qualifies, the mode count when the target is never reached.
std::size_t select_modes_each_direction(const dynamics::ModalResult& modal, std::span<const std::size_t> directions,
                                        double target);

// Smallest k such that modes 0..k-1 reach `target` in any listed direction (entries above 5
// skipped); the mode count when none does. A NaN target or ratio never reaches.
std::size_t select_modes_by_ratio(const dynamics::ModalResult& modal, std::span<const std::size_t> directions,
                                  double target);

// The number of leading modes whose frequency (Hz) is at most f_max; counting stops at the
// first mode above it (or NaN).
std::size_t select_modes_by_frequency(const dynamics::ModalResult& modal, double f_max);

}  // namespace brq_analysis::mass_damping
