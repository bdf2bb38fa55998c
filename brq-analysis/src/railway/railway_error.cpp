// Texts of the railway errors.
#include "brq_analysis/railway/railway_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_analysis::railway {

RailwayError RailwayError::classification_factor(double alpha) {
  return {RailwayErrorKind::ClassificationFactor,
          brq_model::fmt("LM71/SW0 classification factor alpha = {} is not one of the EN 1991-2 §6.3.2(3)P values "
                         "0.75/0.83/0.91/1.00/1.10/1.21/1.33/1.46 (alpha is required, with no default - decision D-7)",
                         alpha)};
}

RailwayError RailwayError::length(double value) {
  return {RailwayErrorKind::Length, brq_model::fmt("length must be > 0 (got {})", value)};
}

RailwayError RailwayError::hslm_b_span(double span) {
  return {RailwayErrorKind::HslmBSpan,
          brq_model::fmt("HSLM-B is defined for spans 1 m <= L < 7 m (EN 1991-2 Figure 6.14, Table 6.4); got L = {} m "
                         "- for L >= 7 m use HSLM-A (hslm_a)",
                         span)};
}

RailwayError RailwayError::model_free_sweep(const std::string& function) {
  return {RailwayErrorKind::ModelFreeSweep,
          brq_model::fmt("{}: a model-free HSLM resonance/dynamic sweep cannot define the dynamic system (M, C, K); "
                         "use the model-aware F4 time-history sweep hslm_resonance_sweep_dynamic (docs/23 item F4), "
                         "or static HSLM placement (hslm_a / hslm_b + pattern_extreme)",
                         function)};
}

}  // namespace brq_analysis::railway
