// The arguments of one call, bound to a parameter list by position and keyword.
//
// Binding raises TypeError for missing, unknown or duplicate arguments before the wrapper takes
// any access; a keyword matches a parameter name exactly. An omitted argument stays null, apart
// from an explicit None.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "brq_py/params.hpp"
#include "brq_py/python.hpp"

namespace brasquel {

class Args {
 public:
  static constexpr std::size_t max_params = 32;

  // Fast-call form (positional array and a tuple of keyword names after them).
  Args(const char* callable, std::span<const ParamInfo> params, PyObject* const* args,
       Py_ssize_t nargs, PyObject* kwnames);
  // Tuple-and-dict form (constructors).
  Args(const char* callable, std::span<const ParamInfo> params, PyObject* args, PyObject* kwargs);

  PyObject* raw(std::size_t i) const { return slots_[i]; }  // borrowed; null when omitted

 private:
  void bind_keyword(PyObject* name, PyObject* value);
  void check_complete() const;

  const char* callable_;
  std::span<const ParamInfo> params_;
  std::array<PyObject*, max_params> slots_{};  // borrowed for the call's duration
};

// The converted values of every parameter of `sig`, in declaration order (a braced list
// converts left to right).
template <typename S, std::size_t... I>
auto read_all(const S& sig, const Args& args, std::index_sequence<I...>) {
  using Values = std::tuple<typename std::tuple_element_t<I, decltype(sig.params)>::type...>;
  return Values{std::get<I>(sig.params).read(args.raw(I))...};
}

template <typename S>
auto read_all(const S& sig, const Args& args) {
  return read_all(sig, args, std::make_index_sequence<std::tuple_size_v<decltype(sig.params)>>{});
}

}  // namespace brasquel
