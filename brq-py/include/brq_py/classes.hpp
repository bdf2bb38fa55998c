// Class objects of the module and the layout of their instances.
//
// Each class has one ClassDef; its class object is created on first need, once per process, and
// shared by every module object. Instances hold the access flag and the C++ value directly.
#pragma once

#include <new>
#include <utility>
#include <vector>

#include "brq_py/access_flag.hpp"
#include "brq_py/args.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/python.hpp"
#include "brq_py/ref.hpp"
#include "brq_py/signature.hpp"

namespace brasquel {

struct ClassDef {
  const char* name;  // bare class name, also the type name unless `qualified`
  bool qualified;    // type name "brasquel.<name>" instead of the bare name
  // Fills the slots and sizes of the type; runs once, when the class object is created.
  void (*describe)(std::vector<PyType_Slot>& slots, PyType_Spec& spec);
  PyTypeObject* object = nullptr;  // created lazily, never released
};

// The class object of `def`, created on first call; borrowed. Throws PyErrorSet with
// "An error occurred while initializing class {}" when it cannot be created.
PyTypeObject* class_object(ClassDef& def);

template <typename T>
struct Box {
  PyObject_HEAD
  AccessFlag flag;
  T value;
};

template <typename T>
Box<T>& unbox(PyObject* self) {
  return *reinterpret_cast<Box<T>*>(self);
}

// A new instance of `def` holding `value`.
template <typename T>
Ref make_instance(ClassDef& def, T value) {
  PyTypeObject* type = class_object(def);
  Ref object = checked(type->tp_alloc(type, 0));
  auto* box = reinterpret_cast<Box<T>*>(object.get());
  new (&box->flag) AccessFlag();
  new (&box->value) T(std::move(value));
  return object;
}

template <typename T>
void box_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  auto* box = reinterpret_cast<Box<T>*>(self);
  box->value.~T();
  box->flag.~AccessFlag();
  type->tp_free(self);
  Py_DECREF(type);  // instances of heap types own a reference to their type
}

// The slots every boxed class has; `describe` functions start with these.
template <typename T>
void describe_box(std::vector<PyType_Slot>& slots, PyType_Spec& spec, const char* doc) {
  spec.basicsize = static_cast<int>(sizeof(Box<T>));
  spec.itemsize = 0;
  spec.flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION;
  slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(&box_dealloc<T>)});
  slots.push_back({Py_tp_doc, const_cast<char*>(doc)});
}

// A fast-call method: binds the arguments to `Sig`, then runs `Body` on the instance.
template <typename T, Ref (*Body)(Box<T>&, const Args&), const Signature& Sig>
PyObject* fastcall_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) {
  return call_boundary([&] {
    const Args bound(Sig, args, nargs, kwnames);
    return Body(unbox<T>(self), bound);
  });
}

template <typename T, Ref (*Body)(Box<T>&, const Args&), const Signature& Sig>
PyMethodDef method(const char* text) {
  return PyMethodDef{Sig.name, reinterpret_cast<PyCFunction>(
                                   reinterpret_cast<void (*)()>(&fastcall_method<T, Body, Sig>)),
                     METH_FASTCALL | METH_KEYWORDS, make_doc(Sig, text, true)};
}

// A constructor: binds the arguments to `Sig`, builds the value with `Make`, boxes it.
template <typename T, T (*Make)(const Args&), const Signature& Sig>
PyObject* constructor(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return call_boundary([&] {
    const Args bound(Sig, args, kwargs);
    T value = Make(bound);
    Ref object = checked(type->tp_alloc(type, 0));
    auto* box = reinterpret_cast<Box<T>*>(object.get());
    new (&box->flag) AccessFlag();
    new (&box->value) T(std::move(value));
    return object;
  });
}

}  // namespace brasquel
