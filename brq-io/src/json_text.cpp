// The pretty JSON text of a Json value.
#include "brq_io/json_text.hpp"

#include "brq_model/number_text.hpp"

namespace brq_io {
namespace {

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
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
}

// Declared ahead so that Writer's array and object overloads can recurse into nested values.
void write(const Json& value, JsonWriter& out);

// Visitor over the Json variant. Each alternative becomes one JsonWriter call, and containers
// recurse through write.
struct Writer {
  JsonWriter& out;
  void operator()(std::nullptr_t) const { out.value(nullptr); }
  void operator()(bool v) const { out.value(v); }
  void operator()(std::int64_t v) const { out.value(v); }
  void operator()(std::uint64_t v) const { out.value(v); }
  void operator()(double v) const { out.value(v); }
  void operator()(const std::string& v) const { out.value(std::string_view(v)); }
  void operator()(const Json::Array& items) const {
    out.begin_array();
    for (const Json& item : items) write(item, out);
    out.end_array();
  }
  void operator()(const Json::Object& members) const {
    out.begin_object();
    for (const auto& [key, item] : members) {
      out.key(key);
      write(item, out);
    }
    out.end_object();
  }
};

void write(const Json& value, JsonWriter& out) { std::visit(Writer{out}, value.value()); }

}  // namespace

// Runs before every key, scalar value and opening bracket. A value that follows a key stays on the
// key's line. Inside a container, the item gets a comma unless it is the first, then a newline and
// two spaces per open level; for example, the second item at depth one is preceded by ",\n  ".
void JsonWriter::next() {
  interrupt_poll_.tick();  // the results of a large model are written for seconds
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (counts_.empty()) return;  // the root value
  // The post-increment counts this item while testing the count from before it, so only the first
  // item goes without a comma.
  if (counts_.back()++ > 0) out_ += ',';
  out_ += '\n';
  out_.append(2 * counts_.size(), ' ');
}

void JsonWriter::open(char bracket) {
  next();
  out_ += bracket;
  counts_.push_back(0);
}

void JsonWriter::close(char bracket) {
  // Read before pop_back, because the count belongs to the container being closed. An empty
  // container gets no newline and closes as "[]" or "{}".
  const bool empty = counts_.back() == 0;
  counts_.pop_back();
  if (!empty) {
    out_ += '\n';
    out_.append(2 * counts_.size(), ' ');
  }
  out_ += bracket;
}

void JsonWriter::key(std::string_view name) {
  next();
  append_json_string(out_, name);
  out_ += ": ";
  // The next value's next() clears this flag, so nothing is inserted between "key: " and its
  // value.
  after_key_ = true;
}

void JsonWriter::value(std::nullptr_t) {
  next();
  out_ += "null";
}

void JsonWriter::value(bool v) {
  next();
  out_ += v ? "true" : "false";
}

void JsonWriter::value(std::int64_t v) {
  next();
  out_ += std::to_string(v);
}

void JsonWriter::value(std::uint64_t v) {
  next();
  out_ += std::to_string(v);
}

void JsonWriter::value(double v) {
  next();
  brq_model::append_num_json(out_, v);
}

void JsonWriter::value(std::string_view v) {
  next();
  append_json_string(out_, v);
}

Json& Json::add(std::string key, Json value) {
  members().emplace_back(std::move(key), std::move(value));
  return *this;
}

Json& Json::push(Json value) {
  items().push_back(std::move(value));
  return *this;
}

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_json_string(out, text);
  return out;
}

std::string to_pretty_json(const Json& value) {
  std::string out;
  JsonWriter writer(out);
  write(value, writer);
  return out;
}

}  // namespace brq_io
