// Real numbers and names as the fingerprint texts write them. The layout differs from the
// message numbers (those drop ".0"), so it has its own formatter over the shortest digits.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "brq_analysis/tangent/fingerprint.hpp"

namespace brq_analysis::tangent::debug_text {

std::string real(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  const std::string sign = std::signbit(value) ? "-" : "";
  const double mag = std::abs(value);
  if (mag == 0.0) return sign + "0.0";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific);
  const std::string sci(buf, res.ptr);
  const std::size_t e_at = sci.find('e');
  std::string digits = sci.substr(0, e_at);
  if (digits.size() > 1) digits.erase(1, 1);  // drop the point
  const int exp = std::stoi(sci.substr(e_at + 1));
  if (mag >= 1e-4 && mag < 1e16) {
    std::string out;
    if (exp >= 0) {
      const auto whole = static_cast<std::size_t>(exp) + 1;
      if (digits.size() <= whole) {
        out = digits + std::string(whole - digits.size(), '0') + ".0";
      } else {
        out = digits.substr(0, whole) + "." + digits.substr(whole);
      }
    } else {
      out.assign("0.").append(static_cast<std::size_t>(-exp - 1), '0').append(digits);
    }
    return sign + out;
  }
  std::string out = digits.substr(0, 1);
  if (digits.size() > 1) out.append(".").append(digits, 1);
  return sign + out + "e" + std::to_string(exp);
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[16];
          std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
          out += hex;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

}  // namespace brq_analysis::tangent::debug_text
