// The staged cable increment with its Newton timings, for the benchmarks.
#pragma once

#include "brq_analysis/cable_increment/cable_increment.hpp"
#include "cable_static/coupled_newton.hpp"

namespace brq_analysis::cable_increment::detail {

// solve_cable_increment, filling `times` (when not null) as the Newton goes.
CaseResult solve_cable_increment_timed(const brq_model::Model& working, std::vector<brq_model::Load> loads,
                                       std::span<const double> u_acc, std::span<const CableSpec> specs,
                                       const brq_cable::CatenaryOptions& kernel,
                                       cable_static::detail::NewtonTimes* times);

}  // namespace brq_analysis::cable_increment::detail
