// The refusal of a typed envelope whose extremes at a point pass the largest double.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brq_analysis/envelope/typed_envelope.hpp"
#include "brq_analysis/results/coefficient_scale.hpp"
#include "envelope/envelope_point.hpp"

namespace brq_analysis::detail {

using ComponentWords = std::array<std::string_view, 6>;

// The scale that keeps the corner sums of `spec`'s terms in range (CoefficientScale).
CoefficientScale coefficient_scale(const EnvelopeSpec& spec);

// A node, or an end ("origin", "extremity") of a bar, by its id.
struct PointName {
  std::string_view bar_end;  // empty for a node
  std::int64_t id = 0;
};

// Throws CombinationOverflow "the {component} of the sum of the terms that maximises {privileged}
// at {point} passes the largest finite number" (minimises for the minimum side), or "… of term {k}
// scaled by its cfmin at {point} …" for a state of one term; the point "node 3" or "the origin of
// bar 7". The text is made here, so that the evaluation of a point builds none.
[[noreturn]] void refuse_point_overflow(const PointOverflow& overflow, const ComponentWords& words,
                                        std::size_t privileged, const PointName& point);

}  // namespace brq_analysis::detail
