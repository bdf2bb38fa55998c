// The whole number a well-formed literal writes, exactly: a double holds every whole number only
// up to 2^53, and an id past it must be the one the deck wrote.
#include <limits>
#include <string>

#include "brq_st1/lexer.hpp"

namespace brq_st1::lexer {

std::optional<std::int64_t> written_whole(std::string_view text) {
  std::string digits;
  long long shift = 0;  // the value is digits · 10^shift
  std::size_t i = 0;
  bool point = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      point = true;
    } else {
      if (!(digits.empty() && text[i] == '0')) digits += text[i];
      if (point) --shift;
    }
  }
  if (i < text.size()) {
    std::size_t j = i + 1;
    const bool negative = text[j] == '-';
    if (text[j] == '+' || text[j] == '-') ++j;
    long long exponent = 0;
    for (; j < text.size(); ++j) exponent = std::min(exponent * 10 + (text[j] - '0'), 1'000'000'000LL);
    shift += negative ? -exponent : exponent;
  }
  while (shift < 0 && !digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++shift;
  }
  if (digits.empty()) return 0;
  if (shift < 0 || static_cast<long long>(digits.size()) + shift > 19) return std::nullopt;
  digits.append(static_cast<std::size_t>(shift), '0');
  std::uint64_t value = 0;
  for (const char c : digits) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace brq_st1::lexer
