// The path-dependent fibre laws: `HystereticFiberLaw` and the fibre state `HereditaryFiberState`
// that a stepping loop carries from one update to the next.
#pragma once

#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& hysteretic_fiber_law_class();
ClassDef& hereditary_fiber_state_class();

}  // namespace brasquel
