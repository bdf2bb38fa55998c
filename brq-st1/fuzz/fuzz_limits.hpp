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
    .max_records = 100'000,
};

// The whole conversion runs strict analyses, each with a fixed cost whatever its size: small
// models and a smaller budget bound the analyses an input can ask for.
inline constexpr Limits kConvertLimits = [] {
  Limits limits = kLimits;
  limits.work_budget = 10'000;
  limits.max_records = 20;
  return limits;
}();

}  // namespace brq_st1::fuzzing
