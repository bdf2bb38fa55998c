/*
 * Turns a refusal text into an AnalysisError that wraps an unsupported-feature model error; the
 * function always throws.
 */
#include "nonlinear/soil_refusals.hpp"

#include "brq_analysis/analysis_error.hpp"
#include "brq_model/model_error.hpp"

namespace brq_analysis::nonlinear {

void refuse_soil_input(const std::string& text) {
  throw AnalysisError(AnalysisError::Model(brq_model::ModelError::unsupported(text)));
}

}  // namespace brq_analysis::nonlinear
