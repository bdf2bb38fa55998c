// What the initial-state and UELM drivers share: the check of the iteration options.
#pragma once

#include "brq_analysis/form_finding/initial_state.hpp"

namespace brq_analysis::form_finding {

// max_iterations >= 1, tol_dev_rel finite and > 0; BadOptions otherwise.
void check_iteration_options(const FormFindingOptions& options);

}  // namespace brq_analysis::form_finding
