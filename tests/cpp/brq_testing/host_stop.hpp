// A host that asks a running call to stop at its k-th look for Ctrl-C, as the Python binding does:
// only the thread that made the call is asked (the binding answers no on the worker threads, which
// do not hold the interpreter lock), so the looks counted are those that can stop a call.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

#include "brq_model/interrupt.hpp"

namespace brq_testing {

class StopAtLook {
 public:
  // Stops at the look numbered `k` (from 1) of the calling thread; 0 never stops and only counts.
  explicit StopAtLook(int k) {
    caller_ = std::this_thread::get_id();
    looks_.store(0);
    stop_at_ = k;
    brq_model::set_interrupt_check(&look);
  }
  ~StopAtLook() { brq_model::set_interrupt_check(nullptr); }
  StopAtLook(const StopAtLook&) = delete;
  StopAtLook& operator=(const StopAtLook&) = delete;

  // Looks made so far by the calling thread.
  static int looks() { return looks_.load(); }
  // Whether the host has asked for the stop.
  static bool stopped() { return looks_.load() >= stop_at_ && stop_at_ > 0; }

 private:
  static bool look() {
    if (std::this_thread::get_id() != caller_) return false;
    return looks_.fetch_add(1) + 1 == stop_at_;
  }

  inline static std::thread::id caller_;
  inline static std::atomic<int> looks_{0};
  inline static int stop_at_ = 0;
};

// Work that looks for Ctrl-C until a stop reaches its thread, counts it in `reached` and rethrows
// it; it gives up at `give_up` (a minute from the call by default), so that a stop that never
// arrives fails the test instead of hanging it. Items of a loop share one deadline.
inline void look_until_stopped(std::atomic<int>& reached,
                               std::chrono::steady_clock::time_point give_up = std::chrono::steady_clock::now() +
                                                                               std::chrono::minutes(1)) {
  while (std::chrono::steady_clock::now() < give_up) {
    try {
      brq_model::check_interrupt();
    } catch (const brq_model::Interrupted&) {
      ++reached;
      throw;
    }
  }
}

// Runs `call` once without a stop, counting its looks, then once for each look k with a stop at
// k: a run whose host asked for the stop must end with brq_model::Interrupted, never with an
// answer or another error (an engine error, "did not converge", a fallback that swallowed the
// stop). The calling thread's share of a parallel loop varies from run to run, and so may its
// number of looks: a run that ends before its k-th look proves nothing and is passed over. Fails
// when the call makes fewer than `fewest_looks` looks.
inline ::testing::AssertionResult stops_at_every_look(const std::function<void()>& call, int fewest_looks) {
  int looks = 0;
  {
    const StopAtLook count(0);
    call();
    looks = StopAtLook::looks();
  }
  if (looks < fewest_looks)
    return ::testing::AssertionFailure() << looks << " looks, fewer than " << fewest_looks;
  for (int k = 1; k <= looks; ++k) {
    const StopAtLook host(k);
    try {
      call();
      if (StopAtLook::stopped())
        return ::testing::AssertionFailure() << "look " << k << " of " << looks << ": the call ran to its end";
    } catch (const brq_model::Interrupted&) {
    } catch (const std::exception& e) {
      return ::testing::AssertionFailure() << "look " << k << " of " << looks << ": " << e.what();
    }
  }
  return ::testing::AssertionSuccess() << looks << " looks";
}

}  // namespace brq_testing
