#include "form_finding/form_common.hpp"

#include <cmath>

namespace brq_analysis::form_finding {

void check_iteration_options(const FormFindingOptions& options) {
  if (options.max_iterations < 1)
    throw FormFindingError(FormFindingError::BadOptions{"max_iterations must be >= 1"});
  if (!(std::isfinite(options.tol_dev_rel) && options.tol_dev_rel > 0.0))
    throw FormFindingError(FormFindingError::BadOptions{"tol_dev_rel must be finite and > 0"});
}

cable_static::CableStaticResults equilibrium(const brq_model::Model& working, const FormFindingOptions& options) {
  try {
    return cable_static::solve_cable_static_impl(working, options.cable);
  } catch (const cable_static::CableStaticError& e) {
    throw FormFindingError(FormFindingError::Equilibrium{e});
  }
}

}  // namespace brq_analysis::form_finding
