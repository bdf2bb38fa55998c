// A JSON value with members in declared order, and its pretty text: two-space indent, one member
// or element per line, ": " after keys, [] and {} when empty, no newline after the last bracket.
// Doubles go through the shortest JSON number form, 64-bit integers are written exactly.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "brq_model/interrupt.hpp"

namespace brq_io {

class Json {
 public:
  using Array = std::vector<Json>;
  using Object = std::vector<std::pair<std::string, Json>>;

  Json() = default;  // null
  Json(std::nullptr_t) {}
  Json(bool value) : value_(value) {}
  Json(std::int64_t value) : value_(value) {}
  Json(int value) : value_(static_cast<std::int64_t>(value)) {}
  Json(std::uint64_t value) : value_(value) {}
  Json(double value) : value_(value) {}
  Json(std::string value) : value_(std::move(value)) {}
  Json(const char* value) : value_(std::string(value)) {}
  Json(Array value) : value_(std::move(value)) {}
  Json(Object value) : value_(std::move(value)) {}

  static Json object() { return Json(Object{}); }
  static Json array() { return Json(Array{}); }

  // Appends a member to an object (keys are not checked for repeats).
  Json& add(std::string key, Json value);
  // Appends an element to an array.
  Json& push(Json value);

  bool is_object() const { return std::holds_alternative<Object>(value_); }
  Object& members() { return std::get<Object>(value_); }
  const Object& members() const { return std::get<Object>(value_); }
  Array& items() { return std::get<Array>(value_); }

  const auto& value() const { return value_; }

 private:
  std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> value_ = nullptr;
};

// A JSON string literal: quote and backslash escaped, \b \f \n \r \t, other control characters
// as \u00xx (lowercase hex), everything else unchanged.
std::string json_string(std::string_view text);

std::string to_pretty_json(const Json& value);

// The same pretty text written as it goes, for documents too large to build as a Json tree first.
// The caller opens and closes containers in order and gives each object member its key first.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);

  void value(std::nullptr_t);
  void value(bool v);
  void value(std::int64_t v);
  void value(std::uint64_t v);
  void value(double v);
  void value(std::string_view v);

 private:
  void open(char bracket);
  void close(char bracket);
  void next();  // separator, line break and indent before a member or element

  std::string& out_;
  std::vector<std::size_t> counts_;  // per open container: members or elements written
  bool after_key_ = false;
  brq_model::InterruptPoll interrupt_poll_{4096};  // values between two looks for Ctrl-C
};

}  // namespace brq_io
