// The zero force rows k = 0 … nsteps that a history builder fills.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "brq_analysis/dynamics/force_history.hpp"

namespace brq_analysis::dynamics::detail {

// A count that cannot be held fails to allocate rather than wrapping round.
inline ForceHistory zero_rows(std::uint64_t nsteps, std::size_t n_free) {
  if (nsteps >= ForceHistory().max_size()) throw std::bad_alloc();
  return ForceHistory(static_cast<std::size_t>(nsteps) + 1, std::vector<double>(n_free, 0.0));
}

}  // namespace brq_analysis::dynamics::detail
