// Grammar checks and conversions of YAML and JSON numbers.
#include "brq_io/number_read.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace brq_io {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Counts the consecutive ASCII digits starting at `at`; the result is 0 when `at` is at or past
// the end.
std::size_t digits_from(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end - at;
}

// Digits of a prefixed integer (0x, 0o, 0b), without the prefix.
NumberRead<std::uint64_t> read_prefixed(std::string_view text) {
  // base stays 0 unless the text starts with a lowercase "0x", "0o" or "0b" and has at least one
  // character after it, so "0x" alone is rejected.
  int base = 0;
  if (text.size() > 2 && text[0] == '0') {
    if (text[1] == 'x') base = 16;
    if (text[1] == 'o') base = 8;
    if (text[1] == 'b') base = 2;
  }
  if (base == 0) return {};
  const std::string_view digits = text.substr(2);
  std::uint64_t value = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // On overflow from_chars still consumes every digit of the base.
  if (res.ptr != digits.data() + digits.size()) return {};
  if (res.ec == std::errc::result_out_of_range) return {NumberStatus::OutOfRange, 0};
  if (res.ec != std::errc{}) return {};
  return {NumberStatus::Ok, value};
}

bool is_decimal_integer(std::string_view text) {
  // An optional sign, then at least one digit and nothing else. A lone "+" or "-" fails because
  // `at` must stay below the size; leading zeros are allowed.
  std::size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  return at < text.size() && digits_from(text, at) == text.size() - at;
}

// The sign of the decimal exponent of the first significant digit of a real whose conversion
// fell out of range: negative means the value underflowed, otherwise it overflowed.
bool underflowed(std::string_view mantissa, std::string_view exponent) {
  // Worked examples: mantissa "123.4" gives position 2. Mantissa "0.005" has no nonzero whole
  // digit, and its frac "005" has its first nonzero digit at index 2, giving position -3; with
  // exponent "-400" the sum is -403, so the value underflowed.
  long long position = 0;  // power of ten of the first significant digit, before the exponent
  const auto point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view frac = point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
  const auto first_whole = whole.find_first_not_of('0');
  if (first_whole != std::string_view::npos) {
    position = static_cast<long long>(whole.size() - first_whole) - 1;
  } else {
    const auto first_frac = frac.find_first_not_of('0');
    position = -static_cast<long long>(first_frac) - 1;
  }
  long long exp = 0;
  bool negative = false;
  std::size_t at = 0;
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) {
    negative = exponent[0] == '-';
    at = 1;
  }
  for (; at < exponent.size(); ++at) {
    // Once exp reaches 1e9, further digits are ignored; the sign alone then decides the result.
    if (exp < 1000000000LL) exp = exp * 10 + (exponent[at] - '0');  // saturates far beyond any double
  }
  // Example: "1e400" gives 0 + 400, which is not negative, so it counts as overflow.
  return position + (negative ? -exp : exp) < 0;
}

// A text already known to match the decimal real grammar, without a leading '+'.
NumberRead<double> convert_decimal(std::string_view text) {
  double value = 0.0;
  // from_chars does not accept a leading '+', hence the precondition on the text; the general
  // format accepts both fixed and scientific forms.
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  const bool negative = text.front() == '-';
  if (res.ec == std::errc::result_out_of_range) {
    const std::string_view body = text.substr(negative ? 1 : 0);
    const auto e = body.find_first_of("eE");
    const std::string_view mantissa = body.substr(0, e);
    const std::string_view exponent = e == std::string_view::npos ? std::string_view{} : body.substr(e + 1);
    // An underflow becomes a signed zero with status Ok rather than an error: "-1e-400" reads as
    // -0.0.
    if (underflowed(mantissa, exponent)) return {NumberStatus::Ok, negative ? -0.0 : 0.0};
    return {NumberStatus::OutOfRange, 0.0};
  }
  if (res.ec != std::errc{} || res.ptr != text.data() + text.size()) return {};
  return {NumberStatus::Ok, value};
}

// [-]?(.d+|d+(.d*)?)([eE][-+]?d+)? after an optional sign.
bool is_yaml_decimal_real(std::string_view text) {
  std::size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  const std::size_t whole = digits_from(text, at);
  at += whole;
  std::size_t frac = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    frac = digits_from(text, at);
    at += frac;
  }
  // Rejects texts with no mantissa digit at all, such as "." or "-e5"; "1." and ".5" both pass.
  if (whole == 0 && frac == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    const std::size_t exp = digits_from(text, at);
    // An exponent marker needs at least one digit: "1e" and "1e+" are rejected.
    if (exp == 0) return false;
    at += exp;
  }
  return at == text.size();
}

}  // namespace

NumberRead<std::int64_t> read_yaml_integer(std::string_view text) {
  if (is_decimal_integer(text)) {
    // from_chars accepts '-' for a signed type but not '+', so the plus sign is removed here.
    if (text[0] == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // Example: "9223372036854775808", which is one past the largest int64, reads as OutOfRange.
    if (res.ec == std::errc::result_out_of_range) return {NumberStatus::OutOfRange, 0};
    return {NumberStatus::Ok, value};
  }
  const auto prefixed = read_prefixed(text);
  if (prefixed.status != NumberStatus::Ok) return {prefixed.status, 0};
  // Prefixed values are read unsigned, so "0x8000000000000000" converts but is OutOfRange as an
  // int64.
  if (prefixed.value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return {NumberStatus::OutOfRange, 0};
  return {NumberStatus::Ok, static_cast<std::int64_t>(prefixed.value)};
}

NumberRead<std::uint64_t> read_yaml_count(std::string_view text) {
  if (is_decimal_integer(text)) {
    if (text[0] == '-') {
      // "-0" and "-000" read as 0; any other negative decimal is Negative. A '-' before a prefixed
      // form reaches read_prefixed and fails there, because text[0] is then not '0'.
      if (text.find_first_not_of('0', 1) == std::string_view::npos) return {NumberStatus::Ok, 0};
      return {NumberStatus::Negative, 0};
    }
    if (text[0] == '+') text.remove_prefix(1);
    std::uint64_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec == std::errc::result_out_of_range) return {NumberStatus::OutOfRange, 0};
    return {NumberStatus::Ok, value};
  }
  // The prefixed result is returned as it is, with its status.
  return read_prefixed(text);
}

NumberRead<double> read_yaml_real(std::string_view text) {
  const double inf = std::numeric_limits<double>::infinity();
  for (std::string_view word : {".inf", ".Inf", ".INF"}) {
    // Only these three spellings are recognised. Infinity takes an optional sign, while NaN
    // accepts none.
    if (text == word || (text.size() == 5 && text[0] == '+' && text.substr(1) == word)) return {NumberStatus::Ok, inf};
    if (text.size() == 5 && text[0] == '-' && text.substr(1) == word) return {NumberStatus::Ok, -inf};
  }
  for (std::string_view word : {".nan", ".NaN", ".NAN"}) {
    if (text == word) return {NumberStatus::Ok, std::numeric_limits<double>::quiet_NaN()};
  }
  // The '+' is stripped because convert_decimal's from_chars rejects it. Prefixed integers beyond
  // 2^53 round when cast to double.
  if (is_yaml_decimal_real(text)) return convert_decimal(text[0] == '+' ? text.substr(1) : text);
  const auto prefixed = read_prefixed(text);
  if (prefixed.status != NumberStatus::Ok) return {prefixed.status, 0.0};
  return {NumberStatus::Ok, static_cast<double>(prefixed.value)};
}

NumberRead<double> read_json_number(std::string_view text) {
  // JSON grammar: only '-' may lead. "0" is allowed but "01" is not. A '.' needs a digit after it,
  // and an exponent needs at least one digit.
  std::size_t at = (!text.empty() && text[0] == '-') ? 1 : 0;
  const std::size_t whole = digits_from(text, at);
  // Checking whole first keeps text[at] in range, since whole > 1 means a digit is there.
  if (whole == 0 || (whole > 1 && text[at] == '0')) return {};
  at += whole;
  if (at < text.size() && text[at] == '.') {
    const std::size_t frac = digits_from(text, at + 1);
    if (frac == 0) return {};
    at += 1 + frac;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    const std::size_t exp = digits_from(text, at);
    if (exp == 0) return {};
    at += exp;
  }
  if (at != text.size()) return {};
  // The optional '-' is left in place, since from_chars accepts it.
  return convert_decimal(text);
}

}  // namespace brq_io
