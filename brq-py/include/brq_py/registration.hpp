// Registration of the module's classes, functions and constants on a module object.
#pragma once

#include "brq_py/python.hpp"

namespace brasquel {

struct ClassDef;

// Runs the registration list in its fixed order on `module`, skipping the entries not built
// into this library; throws PyErrorSet at the first failing step.
void register_all(PyObject* module);

// One entry of each kind: a class under its class name; a built-in function bound to the module
// under its `__name__` (TypeError when that is not a str); a value under `name`.
void register_class(PyObject* module, ClassDef& def);
void register_function(PyObject* module, PyMethodDef* def);
void register_value(PyObject* module, const char* name, PyObject* value);

// Appends `name` to the module's `__all__` (created when absent; TypeError when not a list) and
// sets the attribute.
void add_to_module(PyObject* module, PyObject* name, PyObject* value);

}  // namespace brasquel
