// The `LoadCase` handle: a strong reference to a `Model` object and the position of one of its
// load cases. Its load methods append records to that case in place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "brq_py/classes.hpp"
#include "brq_py/model.hpp"

namespace brasquel {

struct PyLoadCase {
  Ref model;               // the Model object; kept alive as long as the handle
  std::size_t index = 0;   // position in the model's load_cases, stable for the model's life

  // Appends to the case under the model's exclusive access (faulting form).
  void append(brq_model::Load load) const;
  void append(std::vector<brq_model::Load> loads) const;
};

ClassDef& load_case_class();

// Appends an empty load case with the next load-case id to `model` (a Model object) and returns a
// handle to it. Takes the model's exclusive access in the faulting form.
Ref append_load_case(PyObject* model, std::optional<std::string> name);

}  // namespace brasquel
