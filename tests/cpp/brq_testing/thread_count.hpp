// The check that a parallel computation does not depend on the number of worker threads: its
// outcome with the pool held to one thread is the reference, and runs on more threads must give
// the same value (or the same exception text).
#pragma once

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>

namespace brq_testing {

// Equality bit for bit of contiguous sequences of trivially copyable values: NaN equals itself.
struct SameBits {
  template <typename Sequence>
  bool operator()(const Sequence& a, const Sequence& b) const {
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
  }
};

// compute() under 1 worker thread, then under 2, 8 and again 8 threads; `same` compares values.
template <typename Compute, typename Same = std::equal_to<>>
::testing::AssertionResult same_on_any_thread_count(Compute&& compute, Same same = {}) {
  using Value = std::decay_t<std::invoke_result_t<Compute&>>;
  using Outcome = std::variant<Value, std::string>;
  const auto run = [&](int threads) -> Outcome {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    try {
      return Outcome(std::in_place_index<0>, compute());
    } catch (const std::exception& e) {
      return Outcome(std::in_place_index<1>, e.what());
    }
  };
  const Outcome reference = run(1);
  for (int threads : {2, 8, 8}) {
    const Outcome outcome = run(threads);
    if (reference.index() == 1 || outcome.index() == 1) {
      const auto text = [](const Outcome& o) { return o.index() == 1 ? std::get<1>(o) : std::string("a value"); };
      if (reference.index() == outcome.index() && text(reference) == text(outcome)) continue;
      return ::testing::AssertionFailure() << threads << " threads: " << text(outcome) << "; 1 thread: " << text(reference);
    }
    if (!same(std::get<0>(reference), std::get<0>(outcome)))
      return ::testing::AssertionFailure() << threads << " threads give another value than 1 thread";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace brq_testing
