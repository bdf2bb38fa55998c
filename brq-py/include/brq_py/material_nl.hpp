// The material-nonlinear result class: one converged state of the engine, no link to its model.
#pragma once

#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& material_nl_results_class();

}  // namespace brasquel
