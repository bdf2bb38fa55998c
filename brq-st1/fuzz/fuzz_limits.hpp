// Bounds lowered so that every fuzz input runs in well under a second and a few MiB.
#pragma once

#include "brq_st1/limits.hpp"

namespace brq_st1::fuzzing {

inline constexpr Limits kLimits{
    .max_deck_bytes = 1u << 20,
    .max_includes = 100,
    .max_config_bytes = 4096,
    .max_dim = 100'000,
    .max_list_values = 100'000,
    .max_faire_count = 10'000,
    .max_block_depth = 200,
    .work_budget = 200'000,
    // Small models keep the strict analyses (dense eigenproblems among them) cheap.
    .max_records = 100,
};

}  // namespace brq_st1::fuzzing
