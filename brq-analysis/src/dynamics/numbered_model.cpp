// Validation and numbering with their errors in the analysis error's kinds.
#include "numbered_model.hpp"

#include "brq_analysis/analysis_error.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/validate.hpp"
#include "static/assembly_step.hpp"

namespace brq_analysis::dynamics::detail {

NumberedModel number_model(const brq_model::Model& model) {
  NumberedModel out;
  try {
    out.index = brq_model::validate(model);
  } catch (const brq_model::ModelError& e) {
    throw AnalysisError(AnalysisError::Model(e));
  }
  out.dofs = brq_analysis::detail::assembly_step([&] { return brq_assembly::DofMap::build(model, out.index); });
  return out;
}

}  // namespace brq_analysis::dynamics::detail
