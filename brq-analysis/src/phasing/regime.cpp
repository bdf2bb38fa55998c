// Names of the analysis regimes, as messages and stamps print them, and the cable refusal.
#include "brq_analysis/phasing/regime.hpp"

namespace brq_analysis::phasing {

const char* regime_name(AnalysisRegime regime) {
  switch (regime) {
    case AnalysisRegime::Linear: return "linear";
    case AnalysisRegime::SecondOrder: return "second_order";
    case AnalysisRegime::Corotational: return "corotational";
  }
  return "linear";
}

std::string active_cables_refusal(AnalysisRegime regime) {
  return std::string("SetRegime(") + regime_name(regime) +
         ") with ACTIVE cable elements: the coupled cable kernel composes a LINEAR frame; GNL frame x exact "
         "catenary is a separate roadmap item (docs/21 s.5.4 rule 11) and rejects in v1";
}

}  // namespace brq_analysis::phasing
