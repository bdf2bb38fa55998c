// The norm of the weighted factors that the tuning minimises.
#pragma once

#include <cstdint>

namespace brq_analysis::reglage {

enum class RegNorm : std::uint8_t { L1 = 0, L2 = 1, Linf = 2 };

}  // namespace brq_analysis::reglage
