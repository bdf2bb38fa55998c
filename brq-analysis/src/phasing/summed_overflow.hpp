// Where a sum of finite increments left the finite range in a staging state: the value to name
// when the sum is refused.
#pragma once

#include <cstdint>
#include <string_view>

#include "brq_analysis/results/case_result.hpp"
#include "brq_model/model.hpp"
#include "results/summed_values.hpp"

namespace brq_analysis::phasing::detail {

// The summed members of a bar record, in the order a refusal names them.
using brq_analysis::detail::first_overflowed_member;
using brq_analysis::detail::SummedMember;

// AnalysisError (Assembly, overflow) "{increment}: summed onto {onto}, the … passes the largest
// finite number" when `sum` holds a value that is not finite, naming the first: a displacement or a
// reaction with its node id (from `model`), then bar by bar its first overflowed member.
void require_finite_sum(const CaseResult& sum, const brq_model::Model& model, std::string_view increment,
                        std::string_view onto);

// require_finite_sum on a `sum` known to hold such a value.
[[noreturn]] void refuse_overflowed_sum(const CaseResult& sum, const brq_model::Model& model,
                                        std::string_view increment, std::string_view onto);

}  // namespace brq_analysis::phasing::detail
