// Stored static results from Python: the `StoredResults` class, `read_results`,
// `results_from_json`, and the `Model` method that writes a `Results` object as JSON.
#pragma once

#include <vector>

#include "brq_io/stored_results.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& stored_results_class();
PyMethodDef* read_results_function();
PyMethodDef* results_from_json_function();

}  // namespace brasquel
