// The citation guard: a report cites only clause text the caller holds.
#include "brq_analysis/output/output_error.hpp"
#include "brq_analysis/output/report.hpp"

#include <cstdint>

namespace brq_analysis::output {

namespace {

// Code points with the Unicode White_Space property.
bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Decodes one UTF-8 sequence at `i` and advances past it. A malformed or truncated sequence
// yields U+FFFD for its first byte, so it counts as content, never as white space.
std::uint32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t extra = 0;
  std::uint32_t cp = 0;
  if (lead >= 0xC2 && lead < 0xE0) {
    extra = 1;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    extra = 2;
    cp = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    extra = 3;
    cp = lead & 0x07u;
  }
  bool valid = extra > 0 && s.size() - i > extra;
  for (std::size_t k = 1; valid && k <= extra; ++k) {
    valid = (byte(i + k) & 0xC0u) == 0x80u;
    cp = (cp << 6) | (byte(i + k) & 0x3Fu);
  }
  if (!valid) {
    ++i;
    return 0xFFFD;
  }
  i += 1 + extra;
  return cp;
}

bool is_blank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (!is_white_space(next_code_point(text, i))) return false;
  return true;
}

}  // namespace

std::string require_citation(std::string_view code, const std::optional<std::string>& held) {
  if (!held || is_blank(*held)) throw OutputError::refused_citation(code);
  return *held;
}

}  // namespace brq_analysis::output
