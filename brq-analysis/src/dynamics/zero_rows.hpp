// The zero force rows k = 0 … nsteps that a history builder fills.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "brq_analysis/dynamics/force_history.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/out_of_memory.hpp"

namespace brq_analysis::dynamics::detail {

// A count that cannot be held fails to allocate, named, rather than wrapping round.
inline ForceHistory zero_rows(std::uint64_t nsteps, std::size_t n_free) {
  return brq_model::building(brq_model::fmt("{} force rows of {} free DOFs", nsteps + 1, n_free), [&] {
    if (nsteps >= ForceHistory().max_size()) throw std::bad_alloc();
    return ForceHistory(static_cast<std::size_t>(nsteps) + 1, std::vector<double>(n_free, 0.0));
  });
}

}  // namespace brq_analysis::dynamics::detail
