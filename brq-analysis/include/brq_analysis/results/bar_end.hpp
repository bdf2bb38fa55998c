// The two ends of a bar, origin first: the order of the end blocks of every element vector.
#pragma once

#include <cstdint>

namespace brq_analysis {

enum class BarEnd : std::uint8_t { Origin = 0, Extremity = 1 };

}  // namespace brq_analysis
