// Number text shared by every message, repr and file of the system, and a small "{}" formatter.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace brq_model {

// Shortest text that reads back to the same double, positional (no exponent), no ".0" for whole
// values: 28, 0.5, 0.00025. NaN is "NaN", infinities "inf" and "-inf".
std::string num(double value);
// The same text appended to `out`, without a temporary string.
void append_num(std::string& out, double value);

// Python's float repr: 28.0, 0.5, 1e-05, 1e+16, nan, inf.
std::string num_repr(double value);

// The short form of reprs and point lists: repr's layout with the exponent written without plus
// sign or leading zeros ("0.0", "-2.5", "1e-5", "1.5e20"); "NaN", "inf", "-inf".
std::string num_short(double value);

// The JSON number form: repr's layout with the exponent unpadded (1e-6, 2.5e-7, 1e+16, 2.0,
// 0.00001); a non-finite value is "null".
std::string num_json(double value);
// The same text appended to `out`, without a temporary string.
void append_num_json(std::string& out, double value);

// Exponent form with a fixed count of decimals, no plus sign or leading zeros in the exponent:
// num_exp(0.0025, 3) is "2.500e-3".
std::string num_exp(double value, int decimals);

// Fixed-point form with a count of decimals (rounded half to even on the binary value).
std::string num_fixed(double value, int decimals);

// 0x and 16 zero-padded lowercase hex digits.
std::string hex64(std::uint64_t value);

// Whether `quoted` escapes the UTF-8 encoded C1 controls U+0080 to U+009F (what Windows-1252
// punctuation decodes to) or copies them.
enum class C1Controls { Copied, Escaped };
// Between double quotes; \" \\ \n \r \t \0, \u{h} for other control characters and DEL.
std::string quoted(std::string_view text, C1Controls c1 = C1Controls::Copied);

namespace detail {
inline std::string to_text(std::string_view s) { return std::string(s); }
inline std::string to_text(const char* s) { return std::string(s); }
inline std::string to_text(const std::string& s) { return s; }
inline std::string to_text(char c) { return std::string(1, c); }
inline std::string to_text(bool b) { return b ? "true" : "false"; }
inline std::string to_text(double v) { return num(v); }
inline std::string to_text(float v) { return num(static_cast<double>(v)); }
template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>)
std::string to_text(T v) { return std::to_string(v); }
void append_until_placeholder(std::string& out, std::string_view& pattern);
}  // namespace detail

// Replaces each "{}" of `pattern` in turn by the text of the next argument (numbers through num).
template <typename... Args>
std::string fmt(std::string_view pattern, const Args&... args) {
  std::string out;
  out.reserve(pattern.size() + 16 * sizeof...(args));
  ((detail::append_until_placeholder(out, pattern), out += detail::to_text(args)), ...);
  out += pattern;
  return out;
}

}  // namespace brq_model
