// Test companion functions for the registries of a Model, carriageways, ambient laws and engine
// error conversion.
#pragma once

#include "brq_py/python.hpp"

namespace probe {

// Appends the method-table entries of these functions to `table`, before its sentinel.
PyMethodDef model_registries_def();    // model_registries(model) -> dict
PyMethodDef carriageway_record_def();  // carriageway_record(cw) -> dict
PyMethodDef make_ambient_law_def();    // make_ambient_law(cls, fy) -> a bilinear AmbientLaw
PyMethodDef engine_error_def();        // engine_error(kind, text) raises the converted error

}  // namespace probe
