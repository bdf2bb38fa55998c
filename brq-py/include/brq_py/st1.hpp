// The legacy ST1 deck converter's two module functions.
#pragma once

#include "brq_py/python.hpp"

namespace brasquel {

PyMethodDef* import_st1_function();
PyMethodDef* import_st1_file_function();

}  // namespace brasquel
