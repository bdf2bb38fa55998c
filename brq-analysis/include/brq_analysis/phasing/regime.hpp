// The analysis regime of a staging run and the stamp each accumulated increment carries.
#pragma once

#include <cstdint>
#include <string>

namespace brq_analysis::phasing {

enum class AnalysisRegime : std::uint8_t { Linear = 0, SecondOrder = 1, Corotational = 2 };

// "linear", "second_order", "corotational".
const char* regime_name(AnalysisRegime regime);

// Why a non-linear regime cannot run with active cable elements: the coupled cable kernel
// composes a linear frame only. Said by SetRegime and by the non-linear increment.
std::string active_cables_refusal(AnalysisRegime regime);

// The kind of an accumulated increment ("charg", "redistribution", ...) and the regime it was
// solved under.
struct RegimeStamp {
  std::string increment_class;
  AnalysisRegime regime = AnalysisRegime::Linear;
  friend bool operator==(const RegimeStamp&, const RegimeStamp&) = default;
};

}  // namespace brq_analysis::phasing
