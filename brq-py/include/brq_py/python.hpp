// The one way this component includes the interpreter's C API.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>
