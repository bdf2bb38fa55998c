// Lenient decoding of deck bytes and display of paths.
#include <cstdint>

#include "brq_st1/driver.hpp"

namespace brq_st1::driver {
namespace {

// Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  // Accepts only well-formed UTF-8. C0, C1 and F5..FF never start a sequence. After E0 the second
  // byte must be A0 or more, after ED below A0, after F0 at least 90, and after F4 below 90.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(i + 1) || !cont(i + 2)) return 0;
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto n = utf8_sequence(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void append_latin1(std::string& out, unsigned char c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string decode_lenient(std::string_view bytes) {
  std::string text;
  // Valid UTF-8 is kept as it is, minus a leading byte order mark. A single invalid sequence makes
  // the whole input read as ISO-8859-1, where each byte above 7F becomes two bytes; for example,
  // E9 becomes C3 A9.
  if (valid_utf8(bytes)) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    text.reserve(bytes.size());
    text.assign(bytes);
  } else {
    text.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char c : bytes) append_latin1(text, c);
  }
  // CR LF to LF in place.
  std::size_t w = 0;
  // Only a CR directly before an LF is dropped; a lone CR stays in the text.
  for (std::size_t r = 0; r < text.size(); ++r) {
    if (text[r] == '\r' && r + 1 < text.size() && text[r + 1] == '\n') continue;
    text[w++] = text[r];
  }
  text.resize(w);
  return text;
}

// A NUL shows as \0, and each byte of an invalid sequence shows as U+FFFD, so the result is always
// valid UTF-8.
std::string display(const std::filesystem::path& path) {
  const std::string& s = path.native();
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto n = utf8_sequence(s, i);
    if (s[i] == '\0') {
      out += "\\0";  // messages are C strings
      ++i;
    } else if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace brq_st1::driver
