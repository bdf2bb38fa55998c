// What the initial-state and UELM drivers share: the iteration options and the equilibrium solve.
#pragma once

#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/form_finding/initial_state.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::form_finding {

// max_iterations >= 1, tol_dev_rel finite and > 0; BadOptions otherwise.
void check_iteration_options(const FormFindingOptions& options);

// Cable statics of the working model, cold: a failure is FormFindingError Equilibrium.
cable_static::CableStaticResults equilibrium(const brq_model::Model& working, const FormFindingOptions& options);

}  // namespace brq_analysis::form_finding
