// Registration of the module's classes, functions and constants on a module object.
#pragma once

#include "brq_py/python.hpp"

namespace brasquel {

// Runs the registration list in its fixed order on `module`, skipping the entries not built
// into this library; throws PyErrorSet at the first failing step.
void register_all(PyObject* module);

// Appends `name` to the module's `__all__` (created when absent; TypeError when not a list) and
// sets the attribute.
void add_to_module(PyObject* module, PyObject* name, PyObject* value);

}  // namespace brasquel
