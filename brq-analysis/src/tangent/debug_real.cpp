// Real numbers and names as the fingerprint texts write them. Reals take the short form of
// reprs (a whole value keeps ".0", unlike the message numbers).
#include <cstdio>
#include <string>

#include "brq_analysis/tangent/fingerprint.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::tangent::debug_text {

std::string real(double value) { return brq_model::num_short(value); }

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
