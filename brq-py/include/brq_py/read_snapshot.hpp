// `read_snapshot`: a staging snapshot file checked and written again as its deterministic text.
#pragma once

#include "brq_py/python.hpp"

namespace brasquel {

PyMethodDef* read_snapshot_function();

}  // namespace brasquel
