// Errors of the binding layer and the call boundary that keeps C++ exceptions out of the
// interpreter.
//
// Inside a wrapper, a Python error is raised by setting the error indicator and throwing
// PyErrorSet; an internal fault is thrown as InternalFault. At the boundary, engine errors
// (std::runtime_error and its subclasses) become ValueError with their text; an interrupted
// analysis raises the signal handler's exception (KeyboardInterrupt); a failed allocation
// (std::bad_alloc, or std::length_error for a size no container can hold) raises MemoryError
// naming what was being built, or else the call; InternalFault and every other C++ exception
// become the fault exception.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "brq_py/python.hpp"
#include "brq_py/ref.hpp"

namespace brasquel {

// The Python error indicator is set; unwinds to the call boundary, which returns the error.
struct PyErrorSet {};

// A fault of the binding layer itself; reaches Python as the fault exception.
class InternalFault : public std::exception {
 public:
  explicit InternalFault(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// An error raised by the binding layer's own checks (a refused value). Reaches Python as
// ValueError with its whole text, embedded NUL characters included, as the model's WordError does.
class TextError : public std::runtime_error {
 public:
  explicit TextError(std::string text) : std::runtime_error(text), text_(std::move(text)) {}
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

// Sets `type` with `message` as the current Python error and throws PyErrorSet.
[[noreturn]] void raise(PyObject* type, std::string_view message);

// Throws PyErrorSet for the Python error already set (SystemError if none is set).
[[noreturn]] void rethrow_python_error();

// The class of the fault exception: derives from BaseException, created once per process.
// Returns null with a Python error set if it cannot be created.
PyObject* fault_exception();

// Adds a PEP 678 note to the pending Python exception (keeps the pending exception as it is
// when the note itself cannot be added).
void add_note_to_pending(std::string_view note);

// The engine's interruption test: runs the pending signal handlers (Ctrl-C raises
// KeyboardInterrupt) and says whether one raised. The exception stays set for the call boundary.
bool python_signal_pending();

// Turns the exception being handled into the current Python error, unless one is set already
// (which stays). Call only inside a catch. `call` (may be null) names the Python callable for an
// allocation failure that names nothing.
void set_error_from_current_exception(const char* call = nullptr) noexcept;

// Runs `body` (returning Ref) and hands its result to the interpreter: a new reference, or null
// with the Python error set. No C++ exception leaves this function. `call` names the callable.
template <typename Body>
PyObject* call_boundary(Body&& body, const char* call = nullptr) noexcept {
  try {
    PyObject* result = body().release();
    // A step that went past a stop asked for inside the call (the signal handler's exception is
    // set) does not turn it into an answer.
    if (result != nullptr && PyErr_Occurred()) {
      Py_DECREF(result);
      return nullptr;
    }
    return result;
  } catch (...) {
    set_error_from_current_exception(call);
    return nullptr;
  }
}

// The same for C API slots that report failure as -1.
template <typename Body>
int call_boundary_status(Body&& body, const char* call = nullptr) noexcept {
  try {
    body();
    return PyErr_Occurred() ? -1 : 0;
  } catch (...) {
    set_error_from_current_exception(call);
    return -1;
  }
}

}  // namespace brasquel
