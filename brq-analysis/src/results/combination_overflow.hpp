// Sums of case results that leave the finite range: the values summed again with scaled
// coefficients, and the refusal of a value that passes the largest double.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/results/coefficient_scale.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "results/summed_values.hpp"

namespace brq_analysis::detail {

// A value of a sum that is not finite: its place in the walk of visit_summed.
struct NonFiniteValue {
  std::size_t walk_index = 0;
  double* value = nullptr;
  SummedPlace place;
};

// The values of `sum` that are not finite, in walk order.
std::vector<NonFiniteValue> non_finite_values(CaseResult& sum);

// Each of `values` replaced by `scale.up` of the same value of `scaled`: the same combination
// summed with its coefficients scaled down by `scale`, so of the same shape. A value that is not
// finite in `scaled` too comes from a source value that is not finite (no partial sum of scaled
// coefficients can pass the largest double) and stays as it is. Returns the place of the first
// value that passes the largest double once scaled back.
std::optional<SummedPlace> settle_non_finite(const std::vector<NonFiniteValue>& values, const CaseResult& scaled,
                                             const CoefficientScale& scale);

// "the displacement dz of node 3 passes the largest finite number" for the value at `place` in
// `sum`; node ids from `node_positions` (node id -> position), a node known by its position alone
// where they give it none.
std::string overflowed_value_text(const SummedPlace& place, const CaseResult& sum,
                                  const NodePositions* node_positions);

}  // namespace brq_analysis::detail
