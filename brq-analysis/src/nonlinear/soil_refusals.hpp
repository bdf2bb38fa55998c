// Refusals shared by the soil and support drivers.
#pragma once

#include <string>

namespace brq_analysis::nonlinear {

// Why the soil and uplift drivers take no cable elements.
inline constexpr const char* kSoilCableRemedy =
    "rejected by design (docs/21 s.5.4 rule 5: nested nonlinear loops; a unified outer Newton is a "
    "later item)";

// Throws AnalysisError "model error: unsupported feature: {text}".
[[noreturn]] void refuse_soil_input(const std::string& text);

}  // namespace brq_analysis::nonlinear
