// Parallel loop over items 0..n−1 on the worker pool whose failure is that of the first failing
// item in input order, whatever the number of threads or the scheduling.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace brq_assembly::detail {

// body(i) for every i; the ranges split while longer than `grain`. An exception thrown by
// body(i) is rethrown after the loop for the lowest such i; items above a known failure may be
// skipped, items below it never are.
template <typename Body>
void parallel_for_ordered(std::size_t n, std::size_t grain, Body&& body) {
  std::atomic<std::size_t> first_failure{n};
  std::mutex mutex;
  std::exception_ptr error;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, grain),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        if (i > first_failure.load(std::memory_order_relaxed)) return;
                        try {
                          body(i);
                        } catch (...) {
                          std::lock_guard lock(mutex);
                          if (i < first_failure.load(std::memory_order_relaxed)) {
                            first_failure.store(i, std::memory_order_relaxed);
                            error = std::current_exception();
                          }
                          return;
                        }
                      }
                    });
  if (error) std::rethrow_exception(error);
}

}  // namespace brq_assembly::detail
