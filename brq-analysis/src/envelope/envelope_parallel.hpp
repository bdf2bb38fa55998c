// Points of an envelope evaluated on the worker pool: point i writes slot i, so the output is in
// input order whatever the number of threads.
#pragma once

#include <cstddef>
#include <vector>

#include "brq_model/ordered_parallel.hpp"

namespace brq_analysis::detail {

// A point costs a few multiplications per source: chunks of this many points keep scheduling
// overhead small.
inline constexpr std::size_t kPointsPerTask = 256;

template <class Entry, class EvalPoint>
std::vector<Entry> evaluate_points(std::size_t n, const EvalPoint& eval_point) {
  std::vector<Entry> out(n);
  brq_model::parallel_for_ordered(n, kPointsPerTask, [&](std::size_t i) { out[i] = eval_point(i); });
  return out;
}

}  // namespace brq_analysis::detail
