// Payloads that the arc-length and ruin-load errors share: option rule, wrapped co-rotational
// failure, and the two refusals of an unloaded start.
#pragma once

#include <cstdint>
#include <string>

#include "brq_analysis/corot/nonlinear_error.hpp"

namespace brq_analysis::nonlinear::refusal {

struct BadOptions {
  std::string rule;
};
struct Corot {
  corot::NonlinearError error;
};
struct ZeroLoadDirection {};
struct NotPositiveDefiniteAtStart {
  std::uint64_t negative_pivots = 0;  // 0: an exactly singular tangent
};

}  // namespace brq_analysis::nonlinear::refusal
