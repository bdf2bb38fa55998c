// The zero force rows k = 0 … nsteps that a history builder fills.
#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "brq_analysis/dynamics/force_history.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/out_of_memory.hpp"
#include "dense_model.hpp"

namespace brq_analysis::dynamics::detail {

// The step count of one history as its caller knows it: the builder that refuses it and the
// argument it came in (nsteps, or the steps per crossing of a sweep).
struct StepCount {
  std::string_view builder;
  std::string_view name;
  std::uint64_t value = 0;
};

// Whether nsteps + 1 rows of n_free values each can be counted, rows and values, in 64 bits.
inline bool history_size_fits(std::uint64_t nsteps, std::size_t n_free) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  if (nsteps == kLargest) return false;  // nsteps + 1 wraps to zero rows
  return n_free == 0 || nsteps + 1 <= kLargest / n_free;
}

// A count whose size wraps is refused naming it; one that can be counted but not held fails to
// allocate, named.
inline ForceHistory zero_rows(const StepCount& steps, std::size_t n_free) {
  if (!history_size_fits(steps.value, n_free))
    refuse(brq_model::fmt("{}: {} {} is too large: {} + 1 force rows of {} free DOFs pass the largest 64-bit count",
                          steps.builder, steps.name, steps.value, steps.name, n_free));
  return brq_model::building(brq_model::fmt("{} force rows of {} free DOFs", steps.value + 1, n_free), [&] {
    if (steps.value >= ForceHistory().max_size()) throw std::bad_alloc();
    return ForceHistory(static_cast<std::size_t>(steps.value) + 1, std::vector<double>(n_free, 0.0));
  });
}

}  // namespace brq_analysis::dynamics::detail
