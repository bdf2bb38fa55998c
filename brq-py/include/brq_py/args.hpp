// The arguments of one call, bound to a Signature by position and keyword.
//
// Binding raises TypeError for missing, unknown or duplicate arguments before the wrapper takes
// any access. An omitted argument is kept apart from an explicit None: a numeric default applies
// only when omitted, and None means "absent" only where the default is None. Every conversion
// failure carries the note "while processing '<argument>'".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brq_py/convert.hpp"
#include "brq_py/python.hpp"
#include "brq_py/signature.hpp"

namespace brasquel {

class Args {
 public:
  // Fast-call form (positional array and a tuple of keyword names after them).
  Args(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
  // Tuple-and-dict form (constructors).
  Args(const Signature& sig, PyObject* args, PyObject* kwargs);

  bool omitted(std::size_t i) const { return slots_[i] == nullptr; }
  bool omitted_or_none(std::size_t i) const { return slots_[i] == nullptr || slots_[i] == Py_None; }
  PyObject* raw(std::size_t i) const { return slots_[i]; }  // borrowed; null when omitted

  double f64(std::size_t i) const { return with_note(i, convert::f64); }
  double f64_or(std::size_t i, double fallback) const {
    return omitted(i) ? fallback : f64(i);
  }
  std::optional<double> opt_f64(std::size_t i) const {
    if (omitted_or_none(i)) return std::nullopt;
    return f64(i);
  }
  std::int64_t i64(std::size_t i) const { return with_note(i, convert::i64); }
  bool bool_or(std::size_t i, bool fallback) const {
    return omitted(i) ? fallback : with_note(i, convert::strict_bool);
  }
  std::string str(std::size_t i) const { return with_note(i, convert::str); }
  std::string str_or(std::size_t i, const char* fallback) const {
    return omitted(i) ? std::string(fallback) : str(i);
  }
  std::optional<std::string> opt_str(std::size_t i) const {
    if (omitted_or_none(i)) return std::nullopt;
    return str(i);
  }
  char32_t one_char(std::size_t i) const { return with_note(i, convert::one_char); }
  std::vector<std::pair<std::string, double>> str_f64_dict(std::size_t i) const {
    return with_note(i, convert::str_f64_dict);
  }
  template <std::size_t N>
  std::array<double, N> f64_array(std::size_t i) const {
    return with_note(i, convert::f64_array<N>);
  }
  template <std::size_t N>
  std::optional<std::array<double, N>> opt_f64_array(std::size_t i) const {
    if (omitted_or_none(i)) return std::nullopt;
    return f64_array<N>(i);
  }

  // Runs any other conversion of argument i with the note on failure.
  template <typename Convert>
  auto with_note(std::size_t i, Convert&& convert) const -> decltype(convert(nullptr)) {
    try {
      return convert(slots_[i]);
    } catch (const PyErrorSet&) {
      note_argument(i);
      throw;
    }
  }

 private:
  void bind_keyword(PyObject* name, PyObject* value);
  void check_complete() const;
  void note_argument(std::size_t i) const;

  const Signature& sig_;
  std::array<PyObject*, Signature::max_params> slots_{};  // borrowed for the call's duration
};

}  // namespace brasquel
