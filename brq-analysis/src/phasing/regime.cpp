// Names of the analysis regimes, as messages and stamps print them.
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

}  // namespace brq_analysis::phasing
