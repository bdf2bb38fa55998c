// Shortest round-trip number text on top of std::to_chars.
#include "brq_model/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace brq_model {
namespace {

void append_non_finite(std::string& out, double value) {
  out += std::isnan(value) ? "NaN" : (value > 0 ? "inf" : "-inf");
}

// Shortest round-trip digits and decimal exponent, kept off the heap: value = d1.d2d3... x 10^exp10.
struct ShortDigits {
  bool negative = false;
  char digits[24];  // no trailing zeros (a zero is "0")
  std::size_t count = 0;
  int exp10 = 0;  // exponent of the first digit
};

ShortDigits short_digits(double value) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  ShortDigits s;
  const char* p = buf;
  if (*p == '-') {
    s.negative = true;
    ++p;
  }
  const char* e = p;
  for (; e < res.ptr && *e != 'e'; ++e)
    if (*e != '.') s.digits[s.count++] = *e;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, s.exp10);
  while (s.count > 1 && s.digits[s.count - 1] == '0') --s.count;
  return s;
}

// "e", the sign ("-", or "+" when `plus_sign`), the magnitude with no leading zeros, or two
// digits at least when `pad_exponent`.
void append_exponent(std::string& out, int exp10, bool pad_exponent, bool plus_sign) {
  out.append(exp10 < 0 ? "e-" : (plus_sign ? "e+" : "e"));
  const int mag = std::abs(exp10);
  if (pad_exponent && mag < 10) out.push_back('0');
  char buf[8];
  const auto res = std::to_chars(buf, buf + sizeof buf, mag);
  out.append(buf, res.ptr);
}

// The digits laid out positionally: "0.000ddd", "ddd000" or "dd.ddd".
void append_positional(std::string& out, const ShortDigits& s) {
  const std::size_t n = s.count;
  if (s.exp10 < 0) {
    out.append("0.").append(static_cast<std::size_t>(-s.exp10 - 1), '0').append(s.digits, n);
  } else if (n <= static_cast<std::size_t>(s.exp10) + 1) {
    out.append(s.digits, n).append(static_cast<std::size_t>(s.exp10) + 1 - n, '0');
  } else {
    const auto point = static_cast<std::size_t>(s.exp10) + 1;
    out.append(s.digits, point).append(".").append(s.digits + point, n - point);
  }
}

// Positional for decimal exponents from `min_positional` to 15 (a whole value ends in ".0"),
// otherwise one digit, a point and the rest, then the exponent. Python's repr is (-4, padded,
// plus); the JSON form (-5, unpadded, plus); the short form (-4, unpadded, no plus).
void append_point_or_exponent(std::string& out, double value, int min_positional, bool pad_exponent,
                              bool plus_sign) {
  const ShortDigits s = short_digits(value);
  if (s.negative) out += '-';
  if (s.exp10 < min_positional || s.exp10 >= 16) {
    out.push_back(s.digits[0]);
    if (s.count > 1) out.append(".").append(s.digits + 1, s.count - 1);
    append_exponent(out, s.exp10, pad_exponent, plus_sign);
    return;
  }
  append_positional(out, s);
  if (s.exp10 >= 0 && s.count <= static_cast<std::size_t>(s.exp10) + 1) out.append(".0");
}

}  // namespace

void append_num(std::string& out, double value) {
  if (!std::isfinite(value)) {
    append_non_finite(out, value);
    return;
  }
  // Shortest digits laid out positionally: 1e300 is a 1 and 300 zeros, not the exact binary
  // value that a fixed-format conversion would spell out.
  const ShortDigits s = short_digits(value);
  if (s.negative) out += '-';
  append_positional(out, s);
}

void append_num_json(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  append_point_or_exponent(out, value, -5, false, true);
}

std::string num(double value) {
  std::string out;
  append_num(out, value);
  return out;
}

std::string num_repr(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  std::string out;
  append_point_or_exponent(out, value, -4, true, true);
  return out;
}

std::string num_short(double value) {
  std::string out;
  if (!std::isfinite(value))
    append_non_finite(out, value);
  else
    append_point_or_exponent(out, value, -4, false, false);
  return out;
}

std::string num_json(double value) {
  std::string out;
  append_num_json(out, value);
  return out;
}

namespace {

// std::to_chars with a count of decimals; `room` bounds its text for that count.
std::string chars_with_decimals(double value, std::chars_format format, int decimals, std::size_t room) {
  char local[400];
  std::string wide;
  char* buf = local;
  std::size_t size = sizeof local;
  if (room > size) {
    wide.resize(room);
    buf = wide.data();
    size = room;
  }
  const auto res = std::to_chars(buf, buf + size, value, format, decimals);
  return std::string(buf, res.ptr);
}

// to_chars reads a negative count of decimals as six.
std::size_t decimals_room(int decimals) { return static_cast<std::size_t>(std::max(decimals, 6)); }

}  // namespace

std::string num_exp(double value, int decimals) {
  std::string out;
  if (!std::isfinite(value)) {
    append_non_finite(out, value);
    return out;
  }
  // Sign, digit, point, decimals, "e", exponent sign and three digits.
  out = chars_with_decimals(value, std::chars_format::scientific, decimals, decimals_room(decimals) + 8);
  const auto e = out.find('e');
  int exp10 = 0;
  std::from_chars(out.data() + e + 1 + (out[e + 1] == '+' ? 1 : 0), out.data() + out.size(), exp10);
  out.resize(e);
  append_exponent(out, exp10, false, false);
  return out;
}

std::string num_fixed(double value, int decimals) {
  if (!std::isfinite(value)) {
    std::string out;
    append_non_finite(out, value);
    return out;
  }
  // Sign, 309 whole digits, point and decimals.
  return chars_with_decimals(value, std::chars_format::fixed, decimals, decimals_room(decimals) + 311);
}

std::string hex64(std::uint64_t value) {
  char buf[19];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(value));
  return buf;
}

namespace {
std::string hex_escape(unsigned code) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "\\u{%x}", code);
  return buf;
}
}  // namespace

std::string quoted(std::string_view text, C1Controls c1) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    if (c1 == C1Controls::Escaped && c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += hex_escape(next);
      ++i;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += hex_escape(c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

namespace detail {
void append_until_placeholder(std::string& out, std::string_view& pattern) {
  const auto at = pattern.find("{}");
  if (at == std::string_view::npos) {
    out += pattern;
    pattern = {};
    return;
  }
  out += pattern.substr(0, at);
  pattern.remove_prefix(at + 2);
}
}  // namespace detail

}  // namespace brq_model
