// Short float and optional-text notation for `repr`.
#include "value_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace brasquel {

namespace {

// Shortest round-trip digits (no point) and the decimal exponent of the first digit.
struct Digits {
  std::string digits;
  int exponent = 0;
};

Digits shortest_digits(double magnitude) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  Digits out;
  for (char c : text.substr(0, e)) {
    if (c != '.') out.digits += c;
  }
  out.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return out;
}

std::string positional(const Digits& d) {
  const int n = static_cast<int>(d.digits.size());
  std::string out;
  if (d.exponent < 0) {
    out = "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out += d.digits;
  } else if (d.exponent + 1 >= n) {
    out = d.digits;
    out.append(static_cast<std::size_t>(d.exponent + 1 - n), '0');
    out += ".0";
  } else {
    out = d.digits.substr(0, static_cast<std::size_t>(d.exponent + 1));
    out += '.';
    out += d.digits.substr(static_cast<std::size_t>(d.exponent + 1));
  }
  return out;
}

std::string exponential(const Digits& d) {
  std::string out = d.digits.substr(0, 1);
  if (d.digits.size() > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  out += 'e';
  out += std::to_string(d.exponent);
  return out;
}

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

std::string short_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  const std::string sign = std::signbit(value) ? "-" : "";
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) return sign + "0.0";
  const Digits d = shortest_digits(magnitude);
  if (magnitude >= 1e-4 && magnitude < 1e16) return sign + positional(d);
  return sign + exponential(d);
}

std::string short_float_list(const std::vector<double>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += short_float(values[i]);
  }
  out += ']';
  return out;
}

std::string optional_text(const std::optional<std::string>& text) {
  if (!text) return "None";
  std::string out = "Some(\"";
  const std::string& s = *text;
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
  out += "\")";
  return out;
}

}  // namespace brasquel
