// The refusal of a typed envelope whose extremes at a point pass the largest double.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "brq_analysis/envelope/typed_envelope.hpp"
#include "brq_analysis/results/coefficient_scale.hpp"
#include "envelope/envelope_point.hpp"

namespace brq_analysis::detail {

using ComponentWords = std::array<std::string_view, 6>;

// The scale that keeps the corner sums of `spec`'s terms in range (CoefficientScale).
CoefficientScale coefficient_scale(const EnvelopeSpec& spec);

// Throws CombinationOverflow "the {component} of the sum of the terms that maximises {privileged}
// at {at} passes the largest finite number" (minimises for the minimum side), or "… of term {k}
// scaled by its cfmin at {at} …" for a state of one term.
[[noreturn]] void refuse_point_overflow(const PointOverflow& overflow, const ComponentWords& words,
                                        std::size_t privileged, std::string_view at);

}  // namespace brq_analysis::detail
