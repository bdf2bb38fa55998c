// The pretty JSON text of a Json value.
#include "brq_io/json_text.hpp"

#include "brq_model/number_text.hpp"

namespace brq_io {
namespace {

void write(const Json& value, int depth, std::string& out);

void newline(int depth, std::string& out) {
  out += '\n';
  out.append(static_cast<std::size_t>(2 * depth), ' ');
}

struct Writer {
  int depth;
  std::string& out;
  void operator()(std::nullptr_t) const { out += "null"; }
  void operator()(bool v) const { out += v ? "true" : "false"; }
  void operator()(std::int64_t v) const { out += std::to_string(v); }
  void operator()(std::uint64_t v) const { out += std::to_string(v); }
  void operator()(double v) const { out += brq_model::num_json(v); }
  void operator()(const std::string& v) const { out += json_string(v); }
  void operator()(const Json::Array& items) const {
    if (items.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    for (std::size_t k = 0; k < items.size(); ++k) {
      newline(depth + 1, out);
      write(items[k], depth + 1, out);
      if (k + 1 < items.size()) out += ',';
    }
    newline(depth, out);
    out += ']';
  }
  void operator()(const Json::Object& members) const {
    if (members.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    for (std::size_t k = 0; k < members.size(); ++k) {
      newline(depth + 1, out);
      out += json_string(members[k].first);
      out += ": ";
      write(members[k].second, depth + 1, out);
      if (k + 1 < members.size()) out += ',';
    }
    newline(depth, out);
    out += '}';
  }
};

void write(const Json& value, int depth, std::string& out) { std::visit(Writer{depth, out}, value.value()); }

}  // namespace

Json& Json::add(std::string key, Json value) {
  members().emplace_back(std::move(key), std::move(value));
  return *this;
}

Json& Json::push(Json value) {
  items().push_back(std::move(value));
  return *this;
}

std::string json_string(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0D: out += "\\r"; break;
      case 0x09: out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string to_pretty_json(const Json& value) {
  std::string out;
  write(value, 0, out);
  return out;
}

}  // namespace brq_io
