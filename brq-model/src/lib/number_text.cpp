// Shortest round-trip number text on top of std::to_chars.
#include "brq_model/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace brq_model {
namespace {

std::string non_finite(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "inf" : "-inf";
}

// Shortest digits and decimal exponent: value = 0.d1d2d3... x 10^(exp10+1) in scientific form.
struct Shortest {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros (a zero is "0")
  int exp10 = 0;       // exponent of the first digit
};

Shortest shortest(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  Shortest s;
  if (!text.empty() && text.front() == '-') {
    s.negative = true;
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  for (char c : text.substr(0, e))
    if (c != '.') s.digits += c;
  const auto exp_text = text.substr(e + 1);
  std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0), exp_text.data() + exp_text.size(), s.exp10);
  while (s.digits.size() > 1 && s.digits.back() == '0') s.digits.pop_back();
  return s;
}

// The same split kept off the heap, for the writers that call it once per value of a file.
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

}  // namespace

void append_num(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += std::isnan(value) ? "NaN" : (value > 0 ? "inf" : "-inf");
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
  const ShortDigits s = short_digits(value);
  if (s.negative) out += '-';
  if (s.exp10 < -5 || s.exp10 >= 16) {
    out.push_back(s.digits[0]);
    if (s.count > 1) out.append(".").append(s.digits + 1, s.count - 1);
    out.append(s.exp10 < 0 ? "e-" : "e+");
    char exponent[8];
    const auto res = std::to_chars(exponent, exponent + sizeof exponent, std::abs(s.exp10));
    out.append(exponent, res.ptr);
    return;
  }
  append_positional(out, s);
  if (s.exp10 >= 0 && s.count <= static_cast<std::size_t>(s.exp10) + 1) out.append(".0");  // a whole value
}

std::string num(double value) {
  std::string out;
  append_num(out, value);
  return out;
}

namespace {

// Positional for decimal exponents from `min_positional` to 15 (with at least one fractional
// digit), otherwise one digit, a point and the rest, then the signed exponent, zero-padded to
// two digits when `pad_exponent`, a positive one with "+" when `plus_sign`. Python's repr is
// (-4, padded, plus); the JSON form (-5, unpadded, plus); the short form (-4, unpadded, no plus).
std::string point_or_exponent(const Shortest& s, int min_positional, bool pad_exponent, bool plus_sign = true) {
  std::string out = s.negative ? "-" : "";
  const int n = static_cast<int>(s.digits.size());
  if (s.exp10 < min_positional || s.exp10 >= 16) {
    out.append(s.digits, 0, 1);
    if (n > 1) out.append(".").append(s.digits, 1);
    out.append(s.exp10 < 0 ? "e-" : (plus_sign ? "e+" : "e"));
    const int mag = std::abs(s.exp10);
    if (pad_exponent && mag < 10) out.push_back('0');
    out.append(std::to_string(mag));
  } else if (s.exp10 < 0) {
    out.append("0.").append(static_cast<std::size_t>(-s.exp10 - 1), '0').append(s.digits);
  } else if (n <= s.exp10 + 1) {
    out.append(s.digits).append(static_cast<std::size_t>(s.exp10 + 1 - n), '0').append(".0");
  } else {
    const auto point = static_cast<std::size_t>(s.exp10 + 1);
    out.append(s.digits, 0, point).append(".").append(s.digits, point);
  }
  return out;
}

}  // namespace

std::string num_repr(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return point_or_exponent(shortest(value), -4, true);
}

std::string num_short(double value) {
  if (!std::isfinite(value)) return non_finite(value);
  return point_or_exponent(shortest(value), -4, false, false);
}

std::string num_json(double value) {
  std::string out;
  append_num_json(out, value);
  return out;
}

std::string num_exp(double value, int decimals) {
  if (!std::isfinite(value)) return non_finite(value);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, decimals);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  const auto e = text.find('e');
  std::string out(text.substr(0, e + 1));
  auto exp_text = text.substr(e + 1);
  if (exp_text.front() == '-') {
    out += '-';
  }
  exp_text.remove_prefix(1);
  while (exp_text.size() > 1 && exp_text.front() == '0') exp_text.remove_prefix(1);
  out += exp_text;
  return out;
}

std::string num_fixed(double value, int decimals) {
  if (!std::isfinite(value)) return non_finite(value);
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

std::string hex64(std::uint64_t value) {
  char buf[19];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(value));
  return buf;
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
