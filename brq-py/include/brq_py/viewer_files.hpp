// Viewer files from Python: the `PointScalar` class, `vtp_string` and `write_vtp`, and the `Model`
// methods that write a model with its results as UnstructuredGrid or XDMF.
#pragma once

#include <vector>

#include "brq_io/viewer_files.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& point_scalar_class();
PyMethodDef* vtp_string_function();
PyMethodDef* write_vtp_function();

}  // namespace brasquel
