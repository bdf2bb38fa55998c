// New Python values from C++ values: numbers, texts, lists and tuples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <iterator>
#include <string_view>

#include "brq_model/interrupt.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/python.hpp"
#include "brq_py/ref.hpp"

namespace brasquel::values {

inline Ref f64(double value) { return checked(PyFloat_FromDouble(value)); }
inline Ref i64(std::int64_t value) { return checked(PyLong_FromLongLong(value)); }
inline Ref u64(std::uint64_t value) { return checked(PyLong_FromUnsignedLongLong(value)); }
inline Ref boolean(bool value) { return checked(PyBool_FromLong(value ? 1 : 0)); }
inline Ref opt_f64(const std::optional<double>& value) { return value ? f64(*value) : none(); }
inline Ref text(std::string_view value) {
  return checked(PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size())));
}
inline Ref opt_text(const std::optional<std::string>& value) {
  return value ? text(*value) : none();
}

// Counts the items converted on this thread, nested lists included, and looks for Ctrl-C once
// every few thousand: a history of a hundred thousand rows takes seconds to become lists.
inline void tick_conversion() {
  thread_local brq_model::InterruptPoll poll(4096);
  poll.tick();
}

// A new list of `each(item)` for every item of `range`.
template <typename Range, typename Each>
Ref list_of(const Range& range, Each&& each) {
  Ref list = checked(PyList_New(static_cast<Py_ssize_t>(std::size(range))));
  Py_ssize_t i = 0;
  for (const auto& item : range) {
    tick_conversion();
    PyList_SET_ITEM(list.get(), i++, each(item).release());  // a list left part-filled holds NULLs, which it frees
  }
  return list;
}

template <typename Range>
Ref f64_list(const Range& range) {
  return list_of(range, [](double v) { return f64(v); });
}

// A new tuple that takes over the given references.
template <typename... Items>
Ref tuple(Items... items) {
  Ref out = checked(PyTuple_New(static_cast<Py_ssize_t>(sizeof...(Items))));
  Py_ssize_t i = 0;
  ((PyTuple_SET_ITEM(out.get(), i++, items.release())), ...);
  return out;
}

// A new tuple of the floats of `items`.
template <std::size_t N>
Ref f64_tuple(const std::array<double, N>& items) {
  Ref out = checked(PyTuple_New(static_cast<Py_ssize_t>(N)));
  for (std::size_t i = 0; i < N; ++i) {
    PyTuple_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), f64(items[i]).release());
  }
  return out;
}

}  // namespace brasquel::values
