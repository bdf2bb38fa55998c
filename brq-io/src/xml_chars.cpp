// UTF-8 decoding with the well-formed ranges of the Unicode standard, and the XML 1.0 Char test.
#include "xml_chars.hpp"

#include <cstdio>

namespace brq_io::detail {
namespace {

bool in_range(unsigned char byte, unsigned char lo, unsigned char hi) { return byte >= lo && byte <= hi; }

// The range of the second byte after a lead byte: narrower than 80..BF where it excludes overlong
// forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
struct SecondByte {
  unsigned char lo = 0x80, hi = 0xBF;
};
SecondByte second_byte_range(unsigned char lead) {
  switch (lead) {
    case 0xE0: return {0xA0, 0xBF};
    case 0xED: return {0x80, 0x9F};
    case 0xF0: return {0x90, 0xBF};
    case 0xF4: return {0x80, 0x8F};
    default: return {};
  }
}

}  // namespace

Utf8Step utf8_step(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t code = 0;
  if (in_range(lead, 0xC2, 0xDF)) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (in_range(lead, 0xE0, 0xEF)) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (in_range(lead, 0xF0, 0xF4)) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return {};  // a continuation byte, C0, C1 or F5..FF: never a lead
  }
  const SecondByte second = second_byte_range(lead);
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) return {0, k, false};
    const auto byte = static_cast<unsigned char>(text[at + k]);
    const bool ok = k == 1 ? in_range(byte, second.lo, second.hi) : in_range(byte, 0x80, 0xBF);
    if (!ok) return {0, k, false};
    code = (code << 6) | (byte & 0x3Fu);
  }
  return {code, length, true};
}

bool xml_char(char32_t code) {
  if (code < 0x20) return code == 0x9 || code == 0xA || code == 0xD;
  return code <= 0xD7FF || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

std::optional<std::string> xml_uncarried(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = utf8_step(text, at);
    if (!step.valid) return "a byte sequence that is not UTF-8";
    if (!xml_char(step.code)) {
      if (step.code < 0x20) return "a control character";
      char buf[24];
      std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(step.code));
      return std::string("the character ") + buf;
    }
    at += step.length;
  }
  return std::nullopt;
}

std::string xml_display(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = utf8_step(text, at);
    if (!step.valid) {
      out += "\xEF\xBF\xBD";
    } else if (!xml_char(step.code)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(step.code));
      out += buf;
    } else {
      out += text.substr(at, step.length);
    }
    at += step.length;
  }
  return out;
}

}  // namespace brq_io::detail
