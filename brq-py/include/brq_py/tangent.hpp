// `TangentState`: a saved linearisation of a model about one equilibrium state, made by the
// `Model.tangent_of_*` methods and consumed by the analyses about a saved state.
#pragma once

#include "brq_analysis/tangent/tangent_state.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& tangent_state_class();  // holds a brq_analysis::tangent::TangentState

}  // namespace brasquel
