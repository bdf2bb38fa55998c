// Class objects of the module and the layout of their instances.
//
// Each class has one ClassDef; its class object is created on first need, once per process, and
// shared by every module object. Instances hold the access flag and the C++ value directly.
//
// A class in a few declarative lines (see src/model.cpp):
//   constexpr Signature kArea{"area", {req("scale"), opt("exact", "False")}};
//   Ref area(Box<PyThing>& self, const Args& a) {
//     SharedAccess access(self.flag);          // readers: bind, shared access, convert
//     const double scale = a.f64(0);
//     ...
//   }
//   void describe_thing(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
//     describe_box<PyThing>(slots, spec, "Class docstring.");
//     slots.push_back({Py_tp_methods, thing_methods()});  // method<PyThing, area, kArea>("...")
//   }
//   ClassDef& thing_class() { static ClassDef def{"Thing", false, &describe_thing}; return def; }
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

// Shared access to an instance passed as an argument, held for the rest of the call.
template <typename T>
class Borrowed {
 public:
  explicit Borrowed(Box<T>& box) : box_(box), access_(box.flag) {}
  const T& operator*() const { return box_.value; }
  const T* operator->() const { return &box_.value; }
  PyObject* object() const { return reinterpret_cast<PyObject*>(&box_); }

 private:
  Box<T>& box_;
  SharedAccess access_;
};

// `object` as an instance of `def` under shared access: TypeError "'{}' object is not an
// instance of '{}'" for another type, RuntimeError "Already mutably borrowed" on a conflict.
// Inside Args::with_note, both carry the note naming the argument.
template <typename T>
Borrowed<T> borrow_instance(PyObject* object, ClassDef& def) {
  if (!PyObject_TypeCheck(object, class_object(def))) {
    PyErr_Format(PyExc_TypeError, "'%.200s' object is not an instance of '%s'",
                 Py_TYPE(object)->tp_name, def.name);
    throw PyErrorSet{};
  }
  return Borrowed<T>(unbox<T>(object));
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

// A static method (a second constructor such as `SectionAbscissa.rel`).
template <Ref (*Body)(const Args&), const Signature& Sig>
PyObject* fastcall_static(PyObject* /*unused*/, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) {
  return call_boundary([&] {
    const Args bound(Sig, args, nargs, kwnames);
    return Body(bound);
  });
}

template <Ref (*Body)(const Args&), const Signature& Sig>
PyMethodDef static_method(const char* text) {
  return PyMethodDef{Sig.name, reinterpret_cast<PyCFunction>(
                                   reinterpret_cast<void (*)()>(&fastcall_static<Body, Sig>)),
                     METH_FASTCALL | METH_KEYWORDS | METH_STATIC, make_doc(Sig, text, false)};
}

// How a getter or `repr` reaches the value: under a shared access, or directly for immutable
// classes that carry no flag in use.
enum class Reads { Shared, Direct };

template <typename T, Ref (*Get)(const T&), Reads Mode>
PyObject* getter_slot(PyObject* self, void* /*closure*/) {
  return call_boundary([&] {
    Box<T>& box = unbox<T>(self);
    if constexpr (Mode == Reads::Shared) {
      SharedAccess access(box.flag);
      return Get(box.value);
    } else {
      return Get(box.value);
    }
  });
}

// A read-only attribute (`property`); assigning to it raises AttributeError.
template <typename T, Ref (*Get)(const T&), Reads Mode = Reads::Shared>
PyGetSetDef property(const char* name, const char* doc) {
  return PyGetSetDef{name, &getter_slot<T, Get, Mode>, nullptr, doc, nullptr};
}

// The interpreter calls `__repr__` / `__str__` slots as reprfunc (one argument): a getter, which
// takes two, may not stand in for one.
template <typename T, Ref (*Text)(const T&), Reads Mode>
PyObject* text_slot_function(PyObject* self) {
  return getter_slot<T, Text, Mode>(self, nullptr);
}

// `__repr__` / `__str__` slots.
template <typename T, Ref (*Text)(const T&), Reads Mode = Reads::Shared>
PyType_Slot text_slot(int slot) {
  const reprfunc function = &text_slot_function<T, Text, Mode>;
  return PyType_Slot{slot, reinterpret_cast<void*>(function)};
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
