// Binding of positional and keyword arguments to a Signature.
#include "brq_py/args.hpp"

#include <string>

#include "brq_model/number_text.hpp"
#include "brq_py/errors.hpp"

namespace brasquel {

namespace {

[[noreturn]] void too_many_positional(const Signature& sig, Py_ssize_t given) {
  raise(PyExc_TypeError, brq_model::fmt("{}() takes at most {} positional arguments ({} given)",
                                        sig.name, static_cast<std::int64_t>(sig.count),
                                        static_cast<std::int64_t>(given)));
}

}  // namespace

Args::Args(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)
    : sig_(sig) {
  const Py_ssize_t npos = PyVectorcall_NARGS(nargs);
  if (npos > static_cast<Py_ssize_t>(sig.count)) too_many_positional(sig, npos);
  for (Py_ssize_t i = 0; i < npos; ++i) slots_[static_cast<std::size_t>(i)] = args[i];
  if (kwnames != nullptr) {
    const Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) bind_keyword(PyTuple_GET_ITEM(kwnames, k), args[npos + k]);
  }
  check_complete();
}

Args::Args(const Signature& sig, PyObject* args, PyObject* kwargs) : sig_(sig) {
  const Py_ssize_t npos = PyTuple_GET_SIZE(args);
  if (npos > static_cast<Py_ssize_t>(sig.count)) too_many_positional(sig, npos);
  for (Py_ssize_t i = 0; i < npos; ++i) slots_[static_cast<std::size_t>(i)] = PyTuple_GET_ITEM(args, i);
  if (kwargs != nullptr) {
    Py_ssize_t pos = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &pos, &key, &value)) bind_keyword(key, value);
  }
  check_complete();
}

void Args::bind_keyword(PyObject* name, PyObject* value) {
  if (!PyUnicode_Check(name)) raise(PyExc_TypeError, brq_model::fmt("{}() keywords must be strings", sig_.name));
  const char* text = PyUnicode_AsUTF8(name);
  if (text == nullptr) throw PyErrorSet{};
  const std::string_view key(text);
  for (std::size_t i = 0; i < sig_.count; ++i) {
    if (key != sig_.params[i].name) continue;
    if (slots_[i] != nullptr) {
      raise(PyExc_TypeError,
            brq_model::fmt("{}() got multiple values for argument '{}'", sig_.name, key));
    }
    slots_[i] = value;
    return;
  }
  raise(PyExc_TypeError, brq_model::fmt("{}() got an unexpected keyword argument '{}'", sig_.name, key));
}

void Args::check_complete() const {
  std::string missing;
  std::size_t count = 0;
  for (std::size_t i = 0; i < sig_.count; ++i) {
    if (slots_[i] != nullptr || !sig_.params[i].required()) continue;
    if (count > 0) missing += ", ";
    missing += brq_model::fmt("'{}'", sig_.params[i].name);
    ++count;
  }
  if (count == 0) return;
  raise(PyExc_TypeError, brq_model::fmt("{}() missing {} required argument{}: {}", sig_.name,
                                        static_cast<std::int64_t>(count), count == 1 ? "" : "s",
                                        missing));
}

void Args::note_argument(std::size_t i) const {
  add_note_to_pending(brq_model::fmt("while processing '{}'", sig_.params[i].name));
}

}  // namespace brasquel
