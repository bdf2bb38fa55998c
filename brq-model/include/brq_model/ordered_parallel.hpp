// Parallel loops on the worker pool (oneTBB) whose outcome does not depend on the number of
// threads: item i writes only its own slot, and when items throw, the exception of the lowest
// failing item is the one rethrown. Items above a known failure may be skipped; items below it
// always run. An item that is interrupted (the calling thread's check_interrupt) stops every item
// not yet started, is relayed to the items running on other threads (their check_interrupt throws
// from then on), and Interrupted is rethrown. The pool itself is reached only from the .cpp file.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "brq_model/interrupt.hpp"

namespace brq_model {

namespace detail {

// Calls chunk(context, begin, end) on disjoint ranges covering [0, n), split while longer than
// `grain`, on the worker pool.
void run_chunks(std::size_t n, std::size_t grain, void (*chunk)(void*, std::size_t, std::size_t), void* context);

// The lowest failing item and its exception.
class FirstFailure {
 public:
  explicit FirstFailure(std::size_t n) : first_(n) {}
  // The failed item itself has ended, so it may count as skipped.
  bool skips(std::size_t i) const { return i >= first_.load(std::memory_order_relaxed); }
  void record(std::size_t i, std::exception_ptr error);
  // Skips every item from now on and relays the stop to the running ones; `interrupted` is the
  // exception rethrown, whatever failed before.
  void stop(std::exception_ptr interrupted);
  void rethrow_if_any() const {
    if (error_) std::rethrow_exception(error_);
  }
  // Set by stop(): the flag the items' threads hear through a RelayedStop.
  const std::atomic<bool>& stopped() const { return stopped_; }

 private:
  std::atomic<std::size_t> first_;
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::exception_ptr error_;
};

}  // namespace detail

// Threads the pool may use now (the current arena's, capped by any global limit). For sizing
// work only: no result may depend on it.
std::size_t worker_count();

// body(i) for i in [0, n); ranges of items split while longer than `grain`.
template <typename Body>
void parallel_for_ordered(std::size_t n, std::size_t grain, Body&& body) {
  detail::FirstFailure failure(n);
  auto chunk = [&](std::size_t begin, std::size_t end) {
    const RelayedStop relay(failure.stopped());
    for (std::size_t i = begin; i != end; ++i) {
      if (failure.skips(i)) return;
      try {
        body(i);
      } catch (const Interrupted&) {
        failure.stop(std::current_exception());
        return;
      } catch (...) {
        failure.record(i, std::current_exception());
        return;
      }
    }
  };
  using Chunk = decltype(chunk);
  detail::run_chunks(
      n, grain, [](void* context, std::size_t begin, std::size_t end) { (*static_cast<Chunk*>(context))(begin, end); },
      &chunk);
  failure.rethrow_if_any();
}

// [body(0), ..., body(n − 1)] in input order; T needs no default constructor.
template <typename T, typename Body>
std::vector<T> parallel_map_ordered(std::size_t n, std::size_t grain, Body&& body) {
  std::vector<std::optional<T>> slots(n);
  parallel_for_ordered(n, grain, [&](std::size_t i) { slots[i].emplace(body(i)); });
  std::vector<T> out;
  out.reserve(n);
  for (std::optional<T>& slot : slots) out.push_back(std::move(*slot));
  return out;
}

}  // namespace brq_model
