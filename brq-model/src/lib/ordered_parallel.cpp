// The worker-pool side of the ordered parallel loops.
#include "brq_model/ordered_parallel.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace brq_model::detail {

void run_chunks(std::size_t n, std::size_t grain, void (*chunk)(void*, std::size_t, std::size_t), void* context) {
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, grain),
                    [&](const tbb::blocked_range<std::size_t>& range) { chunk(context, range.begin(), range.end()); });
}

void FirstFailure::record(std::size_t i, std::exception_ptr error) {
  std::lock_guard lock(mutex_);
  if (i < first_.load(std::memory_order_relaxed)) {
    first_.store(i, std::memory_order_relaxed);
    error_ = std::move(error);
  }
}

}  // namespace brq_model::detail
