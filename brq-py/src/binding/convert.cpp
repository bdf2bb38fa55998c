// Conversions of Python objects to C++ values.
#include "brq_py/convert.hpp"

#include <limits>

#include "brq_model/number_text.hpp"
#include "brq_py/ref.hpp"

namespace brasquel::convert {

// The type name is cut to 200 bytes by %.200s.
void type_error(PyObject* object, const char* target) {
  PyErr_Format(PyExc_TypeError, "'%.200s' object cannot be converted to '%s'",
               Py_TYPE(object)->tp_name, target);
  throw PyErrorSet{};
}

double f64(PyObject* object) {
  // -1.0 is also the failure value, so the pending error is what separates a real -1.0 from a
  // failed conversion.
  const double value = PyFloat_AsDouble(object);
  if (value == -1.0 && PyErr_Occurred()) throw PyErrorSet{};
  return value;
}

std::int64_t i64(PyObject* object) {
  const long long value = PyLong_AsLongLong(object);
  if (value == -1 && PyErr_Occurred()) throw PyErrorSet{};
  return static_cast<std::int64_t>(value);
}

std::uint64_t u64(PyObject* object) {
  // Going through PyNumber_Index accepts objects with `__index__` and refuses floats with
  // TypeError. PyLong_AsUnsignedLongLong then raises OverflowError for negative values or values
  // above 2^64 - 1.
  Ref index = checked(PyNumber_Index(object));
  const unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
  // The all-ones value is both the failure value and a valid maximum, so the pending error decides
  // which one it is.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PyErrorSet{};
  return static_cast<std::uint64_t>(value);
}

std::uint8_t u8(PyObject* object) {
  // Values outside int64 already fail in i64. Within int64, anything outside 0..255 raises
  // OverflowError; for example, 256 raises and 255 passes.
  const std::int64_t value = i64(object);
  if (value < 0 || value > std::numeric_limits<std::uint8_t>::max()) {
    raise(PyExc_OverflowError, "out of range integral type conversion attempted");
  }
  return static_cast<std::uint8_t>(value);
}

std::int8_t i8(PyObject* object) {
  const std::int64_t value = i64(object);
  // The accepted range is -128..127; -129 raises OverflowError.
  if (value < std::numeric_limits<std::int8_t>::min() || value > std::numeric_limits<std::int8_t>::max()) {
    raise(PyExc_OverflowError, "out of range integral type conversion attempted");
  }
  return static_cast<std::int8_t>(value);
}

bool strict_bool(PyObject* object) {
  // Only the two bool objects pass; 1 or 0 raise TypeError.
  if (!PyBool_Check(object)) type_error(object, "PyBool");
  return object == Py_True;
}

std::string str(PyObject* object) {
  if (!PyUnicode_Check(object)) type_error(object, "PyString");
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);
  if (data == nullptr) throw PyErrorSet{};
  // The size is kept, so embedded NUL characters stay in the result.
  return std::string(data, static_cast<std::size_t>(size));
}

char32_t one_char(PyObject* object) {
  if (!PyUnicode_Check(object)) type_error(object, "PyString");
  // The length is counted in code points, so a single non-ASCII character such as "é" passes.
  if (PyUnicode_GetLength(object) != 1) raise(PyExc_ValueError, "expected a string of length 1");
  return static_cast<char32_t>(PyUnicode_ReadChar(object, 0));
}

std::vector<std::pair<std::string, double>> str_f64_dict(PyObject* object) {
  if (!PyDict_Check(object)) type_error(object, "PyDict");
  // A snapshot of the items: a conversion hook that edits the dict cannot disturb the walk.
  Ref items = checked(PyDict_Items(object));
  std::vector<std::pair<std::string, double>> out;
  // PyDict_Items returns a list of 2-tuples, so the unchecked list and tuple macros index valid
  // items. The first key or value that fails to convert ends the walk with that error.
  const Py_ssize_t n = PyList_GET_SIZE(items.get());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    std::string key = str(PyTuple_GET_ITEM(pair, 0));
    const double value = f64(PyTuple_GET_ITEM(pair, 1));
    out.emplace_back(std::move(key), value);
  }
  return out;
}

Py_ssize_t check_list_source(PyObject* object) {
  // A str is a sequence, but it is refused so that "abc" is never read as a list of three
  // characters.
  if (PyUnicode_Check(object)) raise(PyExc_TypeError, "Can't extract `str` to `Vec`");
  if (!PySequence_Check(object)) type_error(object, "Sequence");
  const Py_ssize_t n = PySequence_Size(object);
  if (n < 0) throw PyErrorSet{};
  return n;
}

void check_sequence_length(PyObject* object, Py_ssize_t n) {
  if (!PySequence_Check(object)) type_error(object, "Sequence");
  const Py_ssize_t size = PySequence_Size(object);
  if (size < 0) throw PyErrorSet{};
  // The length must match exactly; for example, with n = 3 and a list of two items: "expected a
  // sequence of length 3 (got 2)".
  if (size != n) {
    raise(PyExc_ValueError,
          brq_model::fmt("expected a sequence of length {} (got {})", static_cast<std::int64_t>(n),
                         static_cast<std::int64_t>(size)));
  }
}

// Only a real tuple is accepted, not a list. The returned pointers are borrowed from the tuple and
// stay valid only while it lives.
std::vector<PyObject*> tuple_items(PyObject* object, Py_ssize_t n) {
  if (!PyTuple_Check(object)) type_error(object, "PyTuple");
  const Py_ssize_t size = PyTuple_GET_SIZE(object);
  if (size != n) {
    raise(PyExc_ValueError,
          brq_model::fmt("expected tuple of length {}, but got tuple of length {}",
                         static_cast<std::int64_t>(n), static_cast<std::int64_t>(size)));
  }
  std::vector<PyObject*> items;
  for (Py_ssize_t i = 0; i < n; ++i) items.push_back(PyTuple_GET_ITEM(object, i));
  return items;
}

}  // namespace brasquel::convert
