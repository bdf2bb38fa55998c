// The moving-convoy force history for a caller that names its own step count in refusals (a
// sweep passes its steps per crossing).
#pragma once

#include <span>

#include "brq_analysis/dynamics/force_history.hpp"
#include "zero_rows.hpp"

namespace brq_analysis::dynamics::detail {

// moving_convoy_force_history with `steps.value` steps, a count too large refused under its name.
ForceHistory moving_convoy_rows(const brq_model::Model& model, std::span<const PathStation> path,
                                const fascicule61::ConvoyPattern& pattern, std::size_t comp, const StepCount& steps,
                                double speed, double r0, double dt);

}  // namespace brq_analysis::dynamics::detail
