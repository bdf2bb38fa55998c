// The concrete classes: the time-dependent law `Concrete` and the Kelvin creep chain fitted to it.
#pragma once

#include "brq_model/concrete.hpp"
#include "brq_model/hereditary/kelvin_chain.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& concrete_class();
ClassDef& kelvin_chain_class();
ClassDef& kelvin_state_class();

PyMethodDef* volterra_creep_function();
PyMethodDef* volterra_creep_increment_function();

}  // namespace brasquel
