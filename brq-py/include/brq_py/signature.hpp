// The declarative parameter list of a Python callable and its text signature.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace brasquel {

struct Param {
  const char* name = nullptr;
  const char* default_text = nullptr;  // as shown in the text signature; null: required
  constexpr bool required() const { return default_text == nullptr; }
};

constexpr Param req(const char* name) { return Param{name, nullptr}; }
constexpr Param opt(const char* name, const char* default_text) { return Param{name, default_text}; }

struct Signature {
  static constexpr std::size_t max_params = 32;

  const char* name;  // the callable's __name__
  std::array<Param, max_params> params{};
  std::size_t count = 0;

  constexpr Signature(const char* callable, std::initializer_list<Param> list) : name(callable) {
    if (list.size() > max_params) throw "too many parameters for one signature";
    for (const Param& p : list) params[count++] = p;
  }
};

// The docstring of a callable: the text signature, a line "--", a blank line, then `text`.
// `self_param` puts "$self" first (methods); `display_name` replaces the signature's name
// (constructors show the class name). The returned pointer lives until the process ends.
const char* make_doc(const Signature& sig, const char* text, bool self_param,
                     const char* display_name = nullptr);

}  // namespace brasquel
