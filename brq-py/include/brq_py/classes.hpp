// Class objects of the module, the layout of their instances and the entries of their tables.
//
// A class is one aggregate (see src/tendon.cpp):
//   constexpr Method kBalancingUdl{Sig{"balancing_udl", f64("length")}, &balancing_udl, "Doc."};
//   ClassSpec tendon_spec() {
//     return {.name = "Tendon", .doc = "Class doc.", .init = constructor<PyTendon, kTendonNew>(),
//             .methods = {reader<PyTendon, kBalancingUdl>()}};
//   }
//   ClassDef& tendon_class() { return class_def<PyTendon, tendon_spec>(); }
// Methods written in other files join a class as a group: the file exports a function returning
// its entries (`std::vector<PyMethodDef>`), and the class's `methods` joins the groups in order.
//
// The kind of access a method takes is part of its table entry:
//   builder  bind, exclusive access, convert (a conversion hook calling back sees "Already
//            borrowed"; a failed conversion changes nothing)
//   reader   bind, shared access, convert
//   loader   bind, shared access to the handle, convert, then the handle's target under
//            exclusive access in the faulting form (see brq_py/load_args.hpp)
//   appender bind, exclusive access, convert, then the body's records appended to the value
//            (the same load entries as `loader`, for holders that own their list)
//   plain    bind, convert; the body takes what it needs
#pragma once

#include <initializer_list>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "brq_py/access_flag.hpp"
#include "brq_py/args.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/functions.hpp"
#include "brq_py/params.hpp"
#include "brq_py/python.hpp"
#include "brq_py/ref.hpp"

namespace brasquel {

// A Python constructor: the tp_new slot and the class's text signature.
struct Constructor {
  newfunc make = nullptr;
  std::string signature;
};

// Everything a class is, in one aggregate.
struct ClassSpec {
  const char* name;                     // bare class name, also the type name unless `qualified`
  const char* doc;                      // the text signature is prefixed when there is `init`
  Constructor init{};                   // none: instantiation from Python is refused
  std::vector<PyMethodDef> methods{};
  std::vector<PyGetSetDef> getters{};
  std::vector<PyType_Slot> slots{};     // __repr__ / __str__ and any other slot
  bool qualified = false;               // type name "brasquel.<name>" instead of the bare name
};

struct ClassDef {
  ClassSpec spec;
  int basicsize;
  destructor dealloc;
  PyTypeObject* object = nullptr;  // created lazily, never released
  const char* name() const { return spec.name; }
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

template <typename T>
void box_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  auto* box = reinterpret_cast<Box<T>*>(self);
  box->value.~T();
  box->flag.~AccessFlag();
  type->tp_free(self);
  Py_DECREF(type);  // instances of heap types own a reference to their type
}

// The one definition of a class, its spec made on first need.
template <typename T, ClassSpec (*Make)()>
ClassDef& class_def() {
  static ClassDef def{Make(), static_cast<int>(sizeof(Box<T>)), &box_dealloc<T>};
  return def;
}

// Shared access to an instance passed as an argument, held for the rest of the call. It owns a
// reference: an item read from a sequence may lose its other references to Python code that a
// later conversion runs.
template <typename T>
class Borrowed {
 public:
  explicit Borrowed(Box<T>& box)
      : owner_(Ref::borrow(reinterpret_cast<PyObject*>(&box))), box_(&box), access_(box.flag) {}
  const T& operator*() const { return box_->value; }
  const T* operator->() const { return &box_->value; }
  PyObject* object() const { return reinterpret_cast<PyObject*>(box_); }

 private:
  Ref owner_;  // released after the access
  Box<T>* box_;
  SharedAccess access_;
};

// `object` as an instance of `def` under shared access: TypeError "'{}' object is not an
// instance of '{}'" for another type, RuntimeError "Already mutably borrowed" on a conflict.
template <typename T>
Borrowed<T> borrow_instance(PyObject* object, ClassDef& def) {
  if (!PyObject_TypeCheck(object, class_object(def))) {
    PyErr_Format(PyExc_TypeError, "'%.200s' object is not an instance of '%s'",
                 Py_TYPE(object)->tp_name, def.name());
    throw PyErrorSet{};
  }
  return Borrowed<T>(unbox<T>(object));
}

template <typename T, ClassDef& (*Def)()>
Borrowed<T> borrow_arg(PyObject* object) {
  return borrow_instance<T>(object, Def());
}

// A parameter taking an instance of a class under shared access.
template <typename T, ClassDef& (*Def)()>
constexpr Required<Borrowed<T>> instance(const char* name) {
  return {name, borrow_arg<T, Def>};
}

// A copy of the value of an instance argument, read under shared access.
template <typename T, ClassDef& (*Def)()>
T copy_arg(PyObject* object) {
  return *borrow_instance<T>(object, Def());
}
template <typename T, ClassDef& (*Def)()>
constexpr Required<T> instance_copy(const char* name) {
  return {name, copy_arg<T, Def>};
}

// A new instance of `type` holding `value`.
template <typename T>
Ref boxed(PyTypeObject* type, T value) {
  Ref object = checked(type->tp_alloc(type, 0));
  auto* box = reinterpret_cast<Box<T>*>(object.get());
  new (&box->flag) AccessFlag();
  new (&box->value) T(std::move(value));
  return object;
}

// A new instance of `def` holding `value`.
template <typename T>
Ref make_instance(ClassDef& def, T value) {
  return boxed(class_object(def), std::move(value));
}

// --- methods -----------------------------------------------------------------------------------

enum class Access { Build, Read, Load, Append, Plain };

// Runs the body on the converted values; the body's first parameter is the instance's value or,
// where it needs the object itself, the Box.
template <auto Body, typename Self, typename Values>
Ref invoke(Self& box, Values& values) {
  return std::apply(
      [&](auto&... v) -> Ref {
        if constexpr (std::is_invocable_v<decltype(Body), Self&, decltype(v)...>) {
          return Body(box, v...);
        } else {
          return Body(box.value, v...);
        }
      },
      values);
}

template <typename T, Access A, const auto& M>
PyObject* method_call(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return call_boundary([&] {
    const Args bound(M.sig.name, M.sig.infos, args, nargs, kwnames);
    Box<T>& box = unbox<T>(self);
    if constexpr (A == Access::Build) {
      ExclusiveAccess access(box.flag);
      auto values = read_all(M.sig, bound);
      return invoke<M.body>(box, values);
    } else if constexpr (A == Access::Read) {
      SharedAccess access(box.flag);
      auto values = read_all(M.sig, bound);
      const Box<T>& held = box;
      return invoke<M.body>(held, values);
    } else if constexpr (A == Access::Load || A == Access::Append) {
      // A handle appends to its target under that target's own lock; a holder under its own.
      std::conditional_t<A == Access::Load, SharedAccess, ExclusiveAccess> access(box.flag);
      auto values = read_all(M.sig, bound);
      box.value.append(std::apply(M.body, values));
      return none();
    } else {
      auto values = read_all(M.sig, bound);
      return invoke<M.body>(box, values);
    }
  }, M.sig.name);
}

template <typename T, Access A, const auto& M>
PyMethodDef method_entry() {
  return PyMethodDef{M.sig.name,
                     reinterpret_cast<PyCFunction>(
                         reinterpret_cast<void (*)()>(&method_call<T, A, M>)),
                     METH_FASTCALL | METH_KEYWORDS, make_doc(M.sig.text(true), M.doc)};
}

template <typename T, const auto& M>
PyMethodDef builder() { return method_entry<T, Access::Build, M>(); }
template <typename T, const auto& M>
PyMethodDef reader() { return method_entry<T, Access::Read, M>(); }
template <typename T, const auto& M>
PyMethodDef loader() { return method_entry<T, Access::Load, M>(); }
template <typename T, const auto& M>
PyMethodDef appender() { return method_entry<T, Access::Append, M>(); }
template <typename T, const auto& M>
PyMethodDef plain() { return method_entry<T, Access::Plain, M>(); }

// A static method (a second constructor such as `SectionAbscissa.rel`): a function in the
// class's namespace.
template <const auto& M>
PyMethodDef static_method() {
  PyMethodDef def = function<M>();
  def.ml_flags |= METH_STATIC;
  return def;
}

// A constructor: binds, converts, builds the value with the body, boxes it.
template <typename T, const auto& M>
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return call_boundary([&] {
    const Args bound(M.sig.name, M.sig.infos, args, kwargs);
    auto values = read_all(M.sig, bound);
    return boxed<T>(type, std::apply(M.body, values));
  }, M.sig.name);
}

template <typename T, const auto& M>
Constructor constructor() {
  return Constructor{&construct<T, M>, M.sig.text(false)};
}

// --- getters and text slots --------------------------------------------------------------------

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

template <typename T, Ref (*Text)(const T&), Reads Mode = Reads::Shared>
PyType_Slot repr_slot() {
  const reprfunc function = &text_slot_function<T, Text, Mode>;
  return PyType_Slot{Py_tp_repr, reinterpret_cast<void*>(function)};
}

template <typename T, Ref (*Text)(const T&), Reads Mode = Reads::Shared>
PyType_Slot str_slot() {
  const reprfunc function = &text_slot_function<T, Text, Mode>;
  return PyType_Slot{Py_tp_str, reinterpret_cast<void*>(function)};
}

// Joins method groups in order.
std::vector<PyMethodDef> join(std::initializer_list<std::vector<PyMethodDef>> groups);

}  // namespace brasquel
