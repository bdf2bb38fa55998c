// The entry of the extension: the module definition and its execution step.
#include "brq_model/interrupt.hpp"
#include "brq_py/convert.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/python.hpp"
#include "brq_py/registration.hpp"

#ifdef BRQ_PY_WITH_SOLVER
#include "brq_solver/blas.hpp"
#endif

namespace {

// Runs once for every module object created from the definition.
int exec_module(PyObject* module) {
  return brasquel::call_boundary_status([&] {
    if (module == nullptr) brasquel::rethrow_python_error();
    if (!PyModule_Check(module)) brasquel::convert::type_error(module, "PyModule");
#ifdef BRQ_PY_WITH_SOLVER
    // BLAS runs on one thread: the worker pool is the only source of parallelism, and results
    // must not change with a BLAS thread count. Idempotent, so every module object may call it.
    brq_solver::init_blas();
#endif
    brq_model::set_interrupt_check(&brasquel::python_signal_pending);
    brasquel::register_all(module);
  });
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "brasquel",
    "The `brasquel` Python module.",
    0,        // no per-module state
    nullptr,  // no method table: the execution step adds every function
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_brasquel() { return PyModuleDef_Init(&module_def); }
