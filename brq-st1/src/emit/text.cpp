// The text rules of the emitted script: numbers, lists, section dictionaries, DOF words and the
// escaper through which all deck text enters it.
#include <cmath>
#include <cstdio>

#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::emit {

// Any non-finite value, infinities included, is written as the Python expression float('nan').
// Finite values take brq_model::num's text.
std::string py_num(double value) { return std::isfinite(value) ? brq_model::num(value) : "float('nan')"; }

// Writes at most n items and stops early when the span is shorter, so n 5 over three values gives
// a three-item Python list, and n 0 gives "[]".
std::string py_list(std::span<const double> values, std::size_t n) {
  std::string out = "[";
  for (std::size_t k = 0; k < n && k < values.size(); ++k) {
    if (k > 0) out += ", ";
    out += py_num(values[k]);
  }
  return out + "]";
}

// Each pair becomes a Python tuple of an unsigned integer and a number. An empty span gives "[]".
std::string py_combo(std::span<const std::pair<std::size_t, double>> pairs) {
  std::string out = "[";
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    if (k > 0) out += ", ";
    out += '(';
    out += std::to_string(pairs[k].first);
    out += ", ";
    out += py_num(pairs[k].second);
    out += ')';
  }
  return out + "]";
}

// The keys sx, ix, iy and iz are always written. sy, sz and ipol follow only when set, always in
// that order, so the key order of the dictionary is fixed.
std::string props_dict(const brq_model::Props& p) {
  std::string out = "{\"sx\": " + py_num(p.sx) + ", \"ix\": " + py_num(p.ix) + ", \"iy\": " + py_num(p.iy) +
                    ", \"iz\": " + py_num(p.iz);
  const auto optional = [&](const char* key, const brq_model::OptF& v) {
    if (v) out += std::string(", \"") + key + "\": " + py_num(*v);
  };
  optional("sy", p.sy);
  optional("sz", p.sz);
  optional("ipol", p.ipol);
  return out + "}";
}

// Joins the words of the set flags with single spaces, in index order 0 to 5. With flags 0 and 2
// set this gives kDofWords[0], a space, then kDofWords[2]. With no flags set the result is an
// empty string.
std::string dofs_string(const brq_model::Flags6& flags) {
  std::string out;
  for (std::size_t k = 0; k < 6; ++k) {
    if (!flags[k]) continue;
    if (!out.empty()) out += ' ';
    out += brq_model::kDofWords[k];
  }
  return out;
}

// Makes text fit between double quotes. Backslash, quote, newline, CR and tab get short escapes.
// Other C0 bytes and DEL become \xNN. UTF-8 C1 controls and U+2028/U+2029 are escaped too. Every
// other byte, other UTF-8 included, is copied unchanged.
std::string escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Enough room for "\xNN" and its terminating NUL.
  char buf[8];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      // For U+0080..U+009F the second UTF-8 byte equals the code point, so C2 85 becomes \x85. The
      // pre-increment also consumes that second byte.
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[++i]));  // U+0080..U+009F
      out += buf;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      // Together with the loop's ++i this steps past the whole three-byte sequence.
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Empty input gives a pair of double quotes with nothing between them.
std::string py_str(std::string_view text) {
  std::string out(1, '"');
  out += escape_text(text);
  out += '"';
  return out;
}

}  // namespace brq_st1::emit
