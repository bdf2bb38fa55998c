// The worker-pool side of the ordered parallel loops.
#include "brq_model/ordered_parallel.hpp"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>

namespace brq_model {

std::size_t worker_count() {
  // At least one worker even if the arena reports zero or less. The count is then capped by the
  // global max_allowed_parallelism setting.
  const auto arena = static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
  return std::min(arena, tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
}

}  // namespace brq_model

namespace brq_model::detail {

// Splits [0, n) into blocked ranges of about grain indices each. Ranges may run on any thread in
// any order, so chunk must handle half-open [begin, end) bounds independently.
void run_chunks(std::size_t n, std::size_t grain, void (*chunk)(void*, std::size_t, std::size_t), void* context) {
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, grain),
                    [&](const tbb::blocked_range<std::size_t>& range) { chunk(context, range.begin(), range.end()); });
}

void FirstFailure::record(std::size_t i, std::exception_ptr error) {
  std::lock_guard lock(mutex_);
  // Keeps the error of the lowest index recorded, whatever order the threads finish in.
  if (i < first_.load(std::memory_order_relaxed)) {
    first_.store(i, std::memory_order_relaxed);
    error_ = std::move(error);
  }
}

void FirstFailure::stop(std::exception_ptr interrupted) {
  std::lock_guard lock(mutex_);
  // Setting the first index to 0 means no later record can replace the interruption, since no
  // index is below 0.
  first_.store(0, std::memory_order_relaxed);
  error_ = std::move(interrupted);
  stopped_.store(true, std::memory_order_release);
}

}  // namespace brq_model::detail
