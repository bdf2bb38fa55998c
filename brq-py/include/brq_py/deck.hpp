// The YAML model deck from Python: solve a deck file, with or without its study sections, and
// the deck's JSON Schema.
#pragma once

#include "brq_py/python.hpp"

namespace brasquel {

PyMethodDef* solve_yaml_function();
PyMethodDef* solve_yaml_study_function();
PyMethodDef* model_schema_json_function();

}  // namespace brasquel
