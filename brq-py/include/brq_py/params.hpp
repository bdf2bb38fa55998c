// The declarative parameter list of a Python callable: each parameter said once (name, default,
// conversion); the text signature and the values the body receives both come from it.
//
//   constexpr Sig kAddMaterial{"add_material", f64("E"), f64("nu", 0.2), opt_f64("rho"),
//                              opt_str("name")};
//
// A parameter is required (no default), has a default used only when omitted (an explicit None
// goes to the conversion, which refuses it), or defaults to None (omitted and None both mean
// absent: the body receives an empty optional). Every conversion failure carries the note
// "while processing '<name>'".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "brq_py/convert.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/python.hpp"

namespace brasquel {

// What binding needs of a parameter.
struct ParamInfo {
  const char* name;
  bool required;
};

// A parameter named like a Python keyword (`lambda`, `class`) cannot stand in a text signature:
// the signature shows it with a trailing underscore, and both spellings bind as keywords.
bool is_python_keyword(std::string_view name);

// Adds "while processing '<name>'" to the Python error of a failed conversion.
void note_argument(const char* name);

template <typename Convert>
auto noted(const char* name, PyObject* raw, Convert convert) -> decltype(convert(raw)) {
  try {
    return convert(raw);
  } catch (const PyErrorSet&) {
    note_argument(name);
    throw;
  }
}

// The text of a default as the signature shows it.
std::string default_text(double value);
std::string default_text(bool value);
std::string default_text(std::int64_t value);
std::string default_text(std::uint64_t value);
std::string default_text(const char* value);

// The default of a list parameter that means "no items"; the signature shows "...".
struct NoItems {};
inline std::string default_text(NoItems) { return "..."; }

// A required parameter; the body receives T.
template <typename T>
struct Required {
  using type = T;
  const char* name;
  T (*convert)(PyObject*);
  static constexpr bool required = true;
  std::optional<std::string> shown_default() const { return std::nullopt; }
  T read(PyObject* raw) const { return noted(name, raw, convert); }
};

// A parameter with a default used when omitted; `shown` replaces the derived text in the
// signature where the two differ ("..." for a default the signature does not spell).
template <typename T, typename D = T>
struct Defaulted {
  using type = T;
  const char* name;
  T (*convert)(PyObject*);
  D fallback;
  const char* shown = nullptr;
  static constexpr bool required = false;
  std::optional<std::string> shown_default() const {
    return shown != nullptr ? std::string(shown) : default_text(fallback);
  }
  T read(PyObject* raw) const {
    if (raw != nullptr) return noted(name, raw, convert);
    if constexpr (std::is_same_v<D, NoItems>) {
      return T{};
    } else {
      return T(fallback);
    }
  }
};

// A parameter whose default is None; the body receives std::optional<T>.
template <typename T>
struct Optional {
  using type = std::optional<T>;
  const char* name;
  T (*convert)(PyObject*);
  static constexpr bool required = false;
  std::optional<std::string> shown_default() const { return std::string("None"); }
  type read(PyObject* raw) const {
    if (raw == nullptr || raw == Py_None) return std::nullopt;
    return noted(name, raw, convert);
  }
};

// The parameter list of one callable.
template <typename... P>
struct Sig {
  static_assert(sizeof...(P) <= 32, "too many parameters for one signature");
  const char* name;  // the callable's __name__
  std::tuple<P...> params;
  std::array<ParamInfo, sizeof...(P)> infos;

  constexpr Sig(const char* callable, P... list)
      : name(callable), params(list...), infos{ParamInfo{list.name, P::required}...} {}

  // "name($self, a, b=1.0)" (`self_param` puts $self first; `shown_name` replaces the name).
  std::string text(bool self_param, const char* shown_name = nullptr) const;
};
template <typename... P>
Sig(const char*, P...) -> Sig<P...>;

// "name(a, b=1.0)" from the names and shown defaults (none: required).
using ShownParams = std::vector<std::pair<const char*, std::optional<std::string>>>;
std::string text_signature(const char* name, bool self_param, const ShownParams& params);

template <typename... P>
std::string Sig<P...>::text(bool self_param, const char* shown_name) const {
  ShownParams list;
  std::apply([&](const auto&... p) { (list.emplace_back(p.name, p.shown_default()), ...); },
             params);
  return text_signature(shown_name != nullptr ? shown_name : name, self_param, list);
}

// A docstring: the text signature, a line "--", a blank line, then `text`. The returned pointer
// lives until the process ends.
const char* make_doc(const std::string& signature, const char* text);

// A callable: its parameters, its body and its docstring text (the signature is prefixed).
template <typename S, typename B>
struct Method {
  S sig;
  B body;
  const char* doc = "";
};
template <typename S, typename B>
Method(S, B, const char*) -> Method<S, B>;
template <typename S, typename B>
Method(S, B) -> Method<S, B>;

// --- the conversions of the parameters ----------------------------------------------------------

// Required, defaulted and None-defaulted forms of each conversion.
#define BRQ_PY_PARAM_KIND(name, T, D, convert_fn)                                             \
  constexpr Required<T> name(const char* n) { return {n, convert_fn}; }                       \
  constexpr Defaulted<T, D> name(const char* n, D fallback, const char* shown = nullptr) {    \
    return {n, convert_fn, fallback, shown};                                                   \
  }                                                                                            \
  constexpr Optional<T> opt_##name(const char* n) { return {n, convert_fn}; }

BRQ_PY_PARAM_KIND(f64, double, double, convert::f64)
BRQ_PY_PARAM_KIND(i64, std::int64_t, std::int64_t, convert::i64)
BRQ_PY_PARAM_KIND(u64, std::uint64_t, std::uint64_t, convert::u64)
BRQ_PY_PARAM_KIND(u8, std::uint8_t, std::uint64_t, convert::u8)
BRQ_PY_PARAM_KIND(i8, std::int8_t, std::int64_t, convert::i8)
BRQ_PY_PARAM_KIND(flag, bool, bool, convert::strict_bool)
BRQ_PY_PARAM_KIND(str, std::string, const char*, convert::str)
#undef BRQ_PY_PARAM_KIND

// Any other conversion, written as a function of the object.
template <typename T>
constexpr Required<T> arg(const char* n, T (*convert)(PyObject*)) {
  return {n, convert};
}
template <typename T>
constexpr Optional<T> opt_arg(const char* n, T (*convert)(PyObject*)) {
  return {n, convert};
}

// A list (any sequence but a str) that is empty when omitted; None is refused. The signature
// shows `shown` as the default.
template <typename Item>
constexpr Defaulted<std::vector<Item>, NoItems> list_or_empty(const char* n,
                                                              std::vector<Item> (*convert)(PyObject*),
                                                              const char* shown = "...") {
  return {n, convert, NoItems{}, shown};
}

// A fixed-length sequence of floats ("expected a sequence of length {} (got {})").
template <std::size_t N>
constexpr Required<std::array<double, N>> f64_array(const char* n) {
  return {n, convert::f64_array<N>};
}
template <std::size_t N>
constexpr Optional<std::array<double, N>> opt_f64_array(const char* n) {
  return {n, convert::f64_array<N>};
}

// The raw object itself, for bodies that inspect it.
inline PyObject* raw_object(PyObject* object) { return object; }
constexpr Required<PyObject*> object(const char* n) { return {n, raw_object}; }

}  // namespace brasquel
