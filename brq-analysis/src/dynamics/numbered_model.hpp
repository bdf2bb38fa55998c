// Validation and DOF numbering, the first steps of every history builder.
#pragma once

#include "brq_assembly/dof_map.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::dynamics::detail {

struct NumberedModel {
  brq_model::Index index;
  brq_assembly::DofMap dofs;
};

// Throws AnalysisError: the model kind for validation, the assembly kind for numbering.
NumberedModel number_model(const brq_model::Model& model);

}  // namespace brq_analysis::dynamics::detail
