// An owning pointer to one strong reference of a Python object.
#pragma once

#include <utility>

#include "brq_py/python.hpp"

namespace brasquel {

class Ref {
 public:
  Ref() = default;
  explicit Ref(PyObject* owned) noexcept : ptr_(owned) {}
  static Ref borrow(PyObject* object) noexcept {
    Py_XINCREF(object);
    return Ref(object);
  }
  Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      Py_XDECREF(ptr_);
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Py_XDECREF(ptr_); }

  PyObject* get() const noexcept { return ptr_; }
  PyObject* release() noexcept { return std::exchange(ptr_, nullptr); }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

 private:
  PyObject* ptr_ = nullptr;
};

// Wraps a new reference returned by the C API; a null result means a Python error is set and
// throws PyErrorSet.
Ref checked(PyObject* new_reference);

// Py_None as an owned reference (the result of methods that return nothing).
inline Ref none() { return Ref::borrow(Py_None); }

}  // namespace brasquel
