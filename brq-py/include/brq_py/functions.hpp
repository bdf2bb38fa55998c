// Module-level functions: the fast-call wrapper and its method-table entry.
#pragma once

#include "brq_py/args.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/python.hpp"
#include "brq_py/ref.hpp"
#include "brq_py/signature.hpp"

namespace brasquel {

template <Ref (*Body)(const Args&), const Signature& Sig>
PyObject* fastcall_function(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
  return call_boundary([&] {
    const Args bound(Sig, args, nargs, kwnames);
    return Body(bound);
  });
}

template <Ref (*Body)(const Args&), const Signature& Sig>
PyMethodDef function(const char* text) {
  return PyMethodDef{Sig.name, reinterpret_cast<PyCFunction>(
                                   reinterpret_cast<void (*)()>(&fastcall_function<Body, Sig>)),
                     METH_FASTCALL | METH_KEYWORDS, make_doc(Sig, text, false)};
}

}  // namespace brasquel
