// Functions (module-level, or static methods of a class): the fast-call wrapper and its
// method-table entry. The body takes only the converted values.
#pragma once

#include "brq_py/args.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/params.hpp"
#include "brq_py/python.hpp"
#include "brq_py/ref.hpp"

namespace brasquel {

template <const auto& M>
PyObject* function_call(PyObject* /*module or class*/, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) {
  return call_boundary([&] {
    const Args bound(M.sig.name, M.sig.infos, args, nargs, kwnames);
    auto values = read_all(M.sig, bound);
    return std::apply(M.body, values);
  }, M.sig.name);
}

template <const auto& M>
PyMethodDef function() {
  return PyMethodDef{M.sig.name,
                     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&function_call<M>)),
                     METH_FASTCALL | METH_KEYWORDS, make_doc(M.sig.text(false), M.doc)};
}

// The method-table entry of a module function, made once; what the registration table takes.
template <const auto& M>
PyMethodDef* function_def() {
  static PyMethodDef def = function<M>();
  return &def;
}

}  // namespace brasquel
