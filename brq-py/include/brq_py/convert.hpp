// Conversions of Python objects to C++ values. Each one raises the conversion's own Python
// exception (TypeError, OverflowError, ValueError) and throws PyErrorSet on failure; Args adds
// the note naming the argument.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "brq_py/errors.hpp"
#include "brq_py/python.hpp"

namespace brasquel::convert {

double f64(PyObject* object);            // float protocol; ints accepted, None refused
std::int64_t i64(PyObject* object);      // int protocol; a float is a TypeError
std::uint64_t u64(PyObject* object);
std::uint8_t u8(PyObject* object);
bool strict_bool(PyObject* object);      // True / False only
std::string str(PyObject* object);       // UTF-8 text of a str
char32_t one_char(PyObject* object);     // "expected a string of length 1"
std::vector<std::pair<std::string, double>> str_f64_dict(PyObject* object);
std::vector<double> f64_list(PyObject* object);  // any sequence except str

// A sequence of exactly `n` items, read by index, each through `item`.
void check_sequence_length(PyObject* object, Py_ssize_t n);
template <std::size_t N>
std::array<double, N> f64_array(PyObject* object) {
  check_sequence_length(object, static_cast<Py_ssize_t>(N));
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    PyObject* item = PySequence_GetItem(object, static_cast<Py_ssize_t>(i));
    if (item == nullptr) rethrow_python_error();
    Ref owned(item);
    out[i] = f64(item);
  }
  return out;
}

// "'{type}' object cannot be converted to '{target}'" as a TypeError.
[[noreturn]] void type_error(PyObject* object, const char* target);

}  // namespace brasquel::convert
