// Points of an envelope evaluated on the worker pool: point i writes slot i, so the output is in
// input order whatever the number of threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "brq_model/interrupt.hpp"
#include "brq_model/ordered_parallel.hpp"

namespace brq_analysis::detail {

// A point costs a few multiplications per source. A task holds up to kPointsPerTask points, to keep
// scheduling overhead small, and fewer when the sources are many, to keep a task to about
// kSourcesPerTask source reads: each task looks for Ctrl-C as it starts, so the calling thread
// never waits long for the tasks of the others, and they hear its stop at their next one.
inline constexpr std::size_t kPointsPerTask = 256;
inline constexpr std::size_t kSourcesPerTask = std::size_t{1} << 16;

// `sources` is the number of states each point reads.
template <class Entry, class EvalPoint>
std::vector<Entry> evaluate_points(std::size_t n, std::size_t sources, const EvalPoint& eval_point) {
  std::vector<Entry> out(n);
  const std::size_t per_task = std::clamp<std::size_t>(kSourcesPerTask / std::max<std::size_t>(sources, 1), 1,
                                                       kPointsPerTask);
  const std::size_t tasks = n / per_task + (n % per_task != 0 ? 1 : 0);
  brq_model::parallel_for_ordered(tasks, 1, [&](std::size_t task) {
    brq_model::check_interrupt();
    const std::size_t end = std::min(n, (task + 1) * per_task);
    for (std::size_t i = task * per_task; i < end; ++i) out[i] = eval_point(i);
  });
  return out;
}

}  // namespace brq_analysis::detail
