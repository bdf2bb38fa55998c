/*
 * Rejects the iteration options before any form-finding work starts: max_iterations must be at
 * least 1 and tol_dev_rel finite and positive, otherwise BadOptions is thrown.
 */
#include "form_finding/form_common.hpp"

#include <cmath>

namespace brq_analysis::form_finding {

void check_iteration_options(const FormFindingOptions& options) {
  if (options.max_iterations < 1)
    throw FormFindingError(FormFindingError::BadOptions{"max_iterations must be >= 1"});
  if (!(std::isfinite(options.tol_dev_rel) && options.tol_dev_rel > 0.0))
    throw FormFindingError(FormFindingError::BadOptions{"tol_dev_rel must be finite and > 0"});
}

}  // namespace brq_analysis::form_finding
