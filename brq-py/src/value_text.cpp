// Short float and optional-text notation for `repr`.
#include "value_text.hpp"

#include <cstdint>

#include "brq_model/number_text.hpp"

namespace brasquel {

namespace {

void append_hex(std::string& out, std::uint32_t code) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits;
  do {
    digits.insert(digits.begin(), kHex[code & 0xF]);
    code >>= 4;
  } while (code != 0);
  out += "\\u{";
  out += digits;
  out += '}';
}

}  // namespace

std::string short_float_list(const std::vector<double>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += brq_model::num_short(values[i]);
  }
  out += ']';
  return out;
}

std::string quoted_text(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto byte = static_cast<unsigned char>(s[i]);
    switch (byte) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      append_hex(out, byte);
    } else if (byte == 0xC2 && i + 1 < s.size() &&
               static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      // C1 control characters U+0080..U+009F, two bytes in UTF-8.
      append_hex(out, static_cast<unsigned char>(s[i + 1]));
      ++i;
    } else {
      out += static_cast<char>(byte);
    }
  }
  out += '"';
  return out;
}

std::string optional_text(const std::optional<std::string>& text) {
  if (!text) return "None";
  return "Some(" + quoted_text(*text) + ")";
}

}  // namespace brasquel
