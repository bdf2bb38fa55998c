// Objects of the public module seen from the test companion: their class objects belong to the
// other module, so an instance is recognised by its type name and size and read through its layout.
#pragma once

#include <cstring>

#include "brq_py/classes.hpp"

namespace probe {

// The value inside an instance of the public class named `type_name`; TypeError for anything else.
template <typename T>
T& payload_of(PyObject* object, const char* type_name) {
  if (std::strcmp(Py_TYPE(object)->tp_name, type_name) != 0 ||
      Py_TYPE(object)->tp_basicsize != static_cast<Py_ssize_t>(sizeof(brasquel::Box<T>))) {
    brasquel::convert::type_error(object, type_name);
  }
  return brasquel::unbox<T>(object).value;
}

}  // namespace probe
