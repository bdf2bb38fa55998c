// The call boundary's translation of C++ exceptions, the fault exception and PEP 678 notes.
#include "brq_py/errors.hpp"

#include <new>
#include <stdexcept>
#include <string>

#include "brq_model/interrupt.hpp"
#include "brq_model/out_of_memory.hpp"
#include "brq_model/words.hpp"

namespace brasquel {

Ref checked(PyObject* new_reference) {
  if (new_reference == nullptr) rethrow_python_error();
  return Ref(new_reference);
}

void raise(PyObject* type, std::string_view message) {
  Ref text(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
  if (text) PyErr_SetObject(type, text.get());
  throw PyErrorSet{};
}

void rethrow_python_error() {
  if (!PyErr_Occurred()) {
    PyErr_SetString(PyExc_SystemError, "error return without exception set");
  }
  throw PyErrorSet{};
}

PyObject* fault_exception() {
  static PyObject* fault = nullptr;  // one per process, never released
  if (fault == nullptr) {
    fault = PyErr_NewExceptionWithDoc(
        "brasquel.InternalFault",
        "An internal fault of the brasquel binding layer; it ends the current call only.",
        PyExc_BaseException, nullptr);
  }
  return fault;
}

void add_note_to_pending(std::string_view note) {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  if (type == nullptr) return;
  PyErr_NormalizeException(&type, &value, &traceback);
  if (traceback != nullptr) PyException_SetTraceback(value, traceback);
  Ref text(PyUnicode_FromStringAndSize(note.data(), static_cast<Py_ssize_t>(note.size())));
  if (text) {
    Ref result(PyObject_CallMethod(value, "add_note", "O", text.get()));
    if (!result) {
      // Keep the original conversion error, not the failure to annotate it.
      PyErr_Clear();
    }
  } else {
    PyErr_Clear();
  }
  PyErr_Restore(type, value, traceback);
}

namespace {

void set_fault(const char* message) noexcept {
  PyObject* fault = fault_exception();
  if (fault == nullptr) return;  // its creation failure is the error now set
  PyErr_SetString(fault, message);
}

// ValueError with the whole text, embedded NUL characters included.
void set_value_error(const std::string& message) noexcept {
  Ref text(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
  if (text) PyErr_SetObject(PyExc_ValueError, text.get());
}

// MemoryError: the engine's named failure says what was being built; a bare one names the call.
void set_memory_error(const char* named, const char* call) noexcept {
  if (named != nullptr) {
    PyErr_SetString(PyExc_MemoryError, named);
  } else if (call != nullptr) {
    PyErr_Format(PyExc_MemoryError, "out of memory in %s", call);
  } else {
    PyErr_SetString(PyExc_MemoryError, "out of memory");
  }
}

}  // namespace

bool python_signal_pending() {
  // Engine worker threads do not hold the interpreter lock; the calling thread does throughout.
  // A worker never had a thread state; PyGILState_Check alone answers yes everywhere once a
  // subinterpreter has been made.
  if (PyGILState_GetThisThreadState() == nullptr || !PyGILState_Check()) return false;
  return PyErr_CheckSignals() != 0;
}

void set_error_from_current_exception(const char* call) noexcept {
  // The exception already set is the outcome: a wrapper's (PyErrorSet), or the one a signal
  // handler raised when the engine looked for Ctrl-C (Interrupted, or whatever a step that went
  // past the stop threw after it).
  if (PyErr_Occurred()) return;
  try {
    throw;
  } catch (const PyErrorSet&) {
    PyErr_SetString(PyExc_SystemError, "error return without exception set");
  } catch (const brq_model::Interrupted&) {
    PyErr_SetNone(PyExc_KeyboardInterrupt);
  } catch (const InternalFault& fault) {
    set_fault(fault.what());
  } catch (const TextError& error) {
    set_value_error(error.text());
  } catch (const brq_model::WordError& error) {
    set_value_error(error.text());
  } catch (const brq_model::OutOfMemory& failure) {
    set_memory_error(failure.what(), call);
  } catch (const std::bad_alloc&) {
    set_memory_error(nullptr, call);
  } catch (const std::length_error&) {
    set_memory_error(nullptr, call);
  } catch (const std::runtime_error& engine_error) {
    // Engine errors: the message is exactly the error's text.
    PyErr_SetString(PyExc_ValueError, engine_error.what());
  } catch (const std::exception& other) {
    set_fault(other.what());
  } catch (...) {
    set_fault("unknown C++ exception");
  }
}

}  // namespace brasquel
