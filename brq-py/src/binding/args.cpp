// Binding of positional and keyword arguments to a parameter list.
#include "brq_py/args.hpp"

#include <string>
#include <string_view>

#include "brq_model/number_text.hpp"
#include "brq_py/errors.hpp"

namespace brasquel {

namespace {

// Counts are widened to int64 for formatting; for example, "f() takes at most 2 positional
// arguments (3 given)".
[[noreturn]] void too_many_positional(const char* callable, std::size_t count, Py_ssize_t given) {
  raise(PyExc_TypeError, brq_model::fmt("{}() takes at most {} positional arguments ({} given)",
                                        callable, static_cast<std::int64_t>(count),
                                        static_cast<std::int64_t>(given)));
}

// `key` is `name_` for a parameter `name` that is a Python keyword: the spelling its signature shows.
bool is_underscored_keyword(std::string_view key, std::string_view name) {
  // For a parameter "lambda", the key "lambda_" matches: its size is 6 + 1, it ends in '_', it
  // starts with "lambda", and "lambda" is a keyword. For a parameter "x", the key "x_" does not
  // match, because "x" is not a keyword.
  return key.size() == name.size() + 1 && key.back() == '_' && key.starts_with(name) &&
         is_python_keyword(name);
}

}  // namespace

Args::Args(const char* callable, std::span<const ParamInfo> params, PyObject* const* args,
           Py_ssize_t nargs, PyObject* kwnames)
    : callable_(callable), params_(params) {
  // PyVectorcall_NARGS strips the offset flag from `nargs`. Keyword values follow the positional
  // ones in `args`, which is why the value of keyword k is args[npos + k].
  const Py_ssize_t npos = PyVectorcall_NARGS(nargs);
  if (npos > static_cast<Py_ssize_t>(params.size())) {
    too_many_positional(callable, params.size(), npos);
  }
  for (Py_ssize_t i = 0; i < npos; ++i) slots_[static_cast<std::size_t>(i)] = args[i];
  if (kwnames != nullptr) {
    const Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) bind_keyword(PyTuple_GET_ITEM(kwnames, k), args[npos + k]);
  }
  check_complete();
}

// The tuple-and-dict calling form fills the same slots by the same rules as the vectorcall form
// above.
Args::Args(const char* callable, std::span<const ParamInfo> params, PyObject* args,
           PyObject* kwargs)
    : callable_(callable), params_(params) {
  const Py_ssize_t npos = PyTuple_GET_SIZE(args);
  if (npos > static_cast<Py_ssize_t>(params.size())) {
    too_many_positional(callable, params.size(), npos);
  }
  for (Py_ssize_t i = 0; i < npos; ++i) {
    slots_[static_cast<std::size_t>(i)] = PyTuple_GET_ITEM(args, i);
  }
  if (kwargs != nullptr) {
    Py_ssize_t pos = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &pos, &key, &value)) bind_keyword(key, value);
  }
  check_complete();
}

// Parameters are searched in order and the first one whose name, or whose underscored keyword
// spelling, equals the key takes the value. A slot already filled, positionally or by an earlier
// keyword, raises instead of being overwritten.
void Args::bind_keyword(PyObject* name, PyObject* value) {
  if (!PyUnicode_Check(name)) {
    raise(PyExc_TypeError, brq_model::fmt("{}() keywords must be strings", callable_));
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(name, &size);
  // Conversion to UTF-8 can fail, for example on lone surrogates; the Python error it set is the
  // one propagated.
  if (text == nullptr) throw PyErrorSet{};
  // The whole name, embedded NUL characters included: "z\0junk" is not "z".
  const std::string_view key(text, static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < params_.size(); ++i) {
    if (key != params_[i].name && !is_underscored_keyword(key, params_[i].name)) continue;
    if (slots_[i] != nullptr) {
      raise(PyExc_TypeError,
            brq_model::fmt("{}() got multiple values for argument '{}'", callable_, key));
    }
    slots_[i] = value;
    return;
  }
  raise(PyExc_TypeError,
        brq_model::fmt("{}() got an unexpected keyword argument '{}'", callable_, key));
}

// Every missing required parameter is reported at once, in parameter order; for example, with `a`
// and `c` missing: "f() missing 2 required arguments: 'a', 'c'". Unbound optional parameters stay
// null.
void Args::check_complete() const {
  std::string missing;
  std::size_t count = 0;
  for (std::size_t i = 0; i < params_.size(); ++i) {
    if (slots_[i] != nullptr || !params_[i].required) continue;
    if (count > 0) missing += ", ";
    missing += brq_model::fmt("'{}'", params_[i].name);
    ++count;
  }
  if (count == 0) return;
  raise(PyExc_TypeError, brq_model::fmt("{}() missing {} required argument{}: {}", callable_,
                                        static_cast<std::int64_t>(count), count == 1 ? "" : "s",
                                        missing));
}

}  // namespace brasquel
