// A parallel map over positions 0..n-1 whose outcome does not depend on the thread count:
// results land in their own slots, and when items throw, the exception of the lowest failing
// position is the one rethrown.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <cstddef>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace brq_analysis::detail {

template <typename T, typename Body>
std::vector<T> ordered_parallel_map(std::size_t n, Body&& body) {
  std::vector<std::optional<T>> slots(n);
  std::vector<std::exception_ptr> errors(n);
  std::atomic<std::size_t> first_failure{n};
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n), [&](const tbb::blocked_range<std::size_t>& r) {
    for (std::size_t i = r.begin(); i != r.end(); ++i) {
      // Items past a known failure cannot be reported; items before it still run.
      if (i > first_failure.load(std::memory_order_relaxed)) return;
      try {
        slots[i].emplace(body(i));
      } catch (...) {
        errors[i] = std::current_exception();
        std::size_t seen = first_failure.load(std::memory_order_relaxed);
        while (i < seen && !first_failure.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
        }
      }
    }
  });
  for (std::size_t i = 0; i < n; ++i)
    if (errors[i]) std::rethrow_exception(errors[i]);
  std::vector<T> out;
  out.reserve(n);
  for (auto& slot : slots) out.push_back(std::move(*slot));
  return out;
}

}  // namespace brq_analysis::detail
