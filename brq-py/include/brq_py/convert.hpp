// Conversions of Python objects to C++ values. Each one raises the conversion's own Python
// exception (TypeError, OverflowError, ValueError) and throws PyErrorSet on failure; Args adds
// the note naming the argument.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "brq_py/errors.hpp"
#include "brq_py/python.hpp"
#include "brq_py/ref.hpp"

namespace brasquel::convert {

double f64(PyObject* object);            // float protocol; ints accepted, None refused
std::int64_t i64(PyObject* object);      // int protocol; a float is a TypeError
std::uint64_t u64(PyObject* object);
std::uint8_t u8(PyObject* object);
std::int8_t i8(PyObject* object);        // -128 ... 127; OverflowError outside
bool strict_bool(PyObject* object);      // True / False only
std::string str(PyObject* object);       // UTF-8 text of a str
char32_t one_char(PyObject* object);     // "expected a string of length 1"
std::vector<std::pair<std::string, double>> str_f64_dict(PyObject* object);

// A list from any sequence except str ("Can't extract `str` to `Vec`"), each item through `item`.
// Returns the sequence's length after the checks.
Py_ssize_t check_list_source(PyObject* object);
template <typename Item>
auto list(PyObject* object, Item&& item) -> std::vector<decltype(item(object))> {
  const Py_ssize_t n = check_list_source(object);
  std::vector<decltype(item(object))> out;
  // The length a sequence reports is only trusted up to a bound: the vector grows past it.
  out.reserve(static_cast<std::size_t>(std::min<Py_ssize_t>(n, Py_ssize_t{1} << 20)));
  for (Py_ssize_t i = 0; i < n; ++i) {
    Ref element(PySequence_GetItem(object, i));
    if (!element) rethrow_python_error();
    out.push_back(item(element.get()));
  }
  return out;
}
inline std::vector<double> f64_list(PyObject* object) { return list(object, f64); }
inline std::vector<std::int64_t> i64_list(PyObject* object) { return list(object, i64); }
inline std::vector<std::string> str_list(PyObject* object) { return list(object, str); }

// A sequence of exactly `n` items ("expected a sequence of length {} (got {})"), read by index.
void check_sequence_length(PyObject* object, Py_ssize_t n);
template <std::size_t N, typename Item>
auto array(PyObject* object, Item&& item) -> std::array<decltype(item(object)), N> {
  check_sequence_length(object, static_cast<Py_ssize_t>(N));
  std::array<decltype(item(object)), N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    Ref element(PySequence_GetItem(object, static_cast<Py_ssize_t>(i)));
    if (!element) rethrow_python_error();
    out[i] = item(element.get());
  }
  return out;
}
template <std::size_t N>
std::array<double, N> f64_array(PyObject* object) {
  return array<N>(object, f64);
}

// An exact tuple of `n` items ("expected tuple of length {}, but got tuple of length {}");
// returns its items, borrowed from the tuple.
std::vector<PyObject*> tuple_items(PyObject* object, Py_ssize_t n);

// An exact tuple of N floats, such as a point (x, y, z) or a pair (date, value).
template <std::size_t N>
std::array<double, N> f64_tuple(PyObject* object) {
  const std::vector<PyObject*> items = tuple_items(object, static_cast<Py_ssize_t>(N));
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = f64(items[i]);
  return out;
}

// A list (any sequence but a str) of exact tuples of N floats.
template <std::size_t N>
std::vector<std::array<double, N>> f64_tuple_list(PyObject* object) {
  return list(object, f64_tuple<N>);
}

// A list (any sequence but a str) of exact tuples of two floats, as pairs.
inline std::vector<std::pair<double, double>> f64_pair_list(PyObject* object) {
  return list(object, [](PyObject* item) {
    const std::array<double, 2> pair = f64_tuple<2>(item);
    return std::pair<double, double>{pair[0], pair[1]};
  });
}

// "'{type}' object cannot be converted to '{target}'" as a TypeError.
[[noreturn]] void type_error(PyObject* object, const char* target);

}  // namespace brasquel::convert
