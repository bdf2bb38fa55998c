// Date grids on which creep is integrated. Both lists hold the dates after t_start in
// ascending order, the last exactly t_end; they throw HereditaryError.
#pragma once

#include "brq_model/hereditary/hereditary_error.hpp"

#include <cstddef>
#include <vector>

namespace brq_model::hereditary {

// Most dates either generator returns.
inline constexpr std::size_t kMaxGeneratedDates = 100000;

// Geometric grid: steps start at d0 and double every four steps.
std::vector<double> aging_dates(double t_start, double t_end, double d0);

// Even grid of steps longer than 4 and at most 8 days (one step for a span up to 4 days).
std::vector<double> construction_dates(double t_start, double t_end);

}  // namespace brq_model::hereditary
