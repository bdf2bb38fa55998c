// Refusals of static results that pass the largest double. The gate leaves every solution finite
// and the model's values are finite: a recovered value that is not is a sum or product that
// overflowed, named as such rather than as a near-singular system.
#pragma once

#include <cstdint>
#include <span>

#include "brq_analysis/results/case_result.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::detail {

// SolveErrorKind::Overflow naming the first displacement of `u_full` (six per node, node order)
// that is not finite; nothing when all are.
void refuse_overflowed_displacements(std::int64_t case_id, std::span<const double> u_full,
                                     const brq_model::Index& index);

// The same for a recovered case: its displacements, then the end forces or the span load
// polynomial of the bar at `overflowed_bar` (the first whose are not finite, found by the
// recovery; the bar count when none), then its reactions (sums of bar end forces).
void refuse_overflowed_case(const CaseResult& r, std::size_t overflowed_bar, const brq_model::Index& index);

}  // namespace brq_analysis::detail
