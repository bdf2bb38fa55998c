// Records read from JSON through one declaration each: the members in on-disk order, each with
// its key, how its value reads (from the member's type) and whether it is required. The rules
// then hold for every record alike:
//   - keys match exactly, in any order; an unknown key is skipped (its value must be well-formed);
//   - a repeated key fails "duplicate field `{}`"; an absent required key "missing field `{}`",
//     naming the first in on-disk order; an absent defaulted key keeps the member's initial value;
//   - the record may be given as an array of its values in on-disk order, at least `min_items`
//     of them (trailing defaulted members may be left off), never more than its members.
// Value forms: std::int64_t ids are integer tokens within int64; std::uint64_t and std::uint32_t
// integer tokens within their range; double any number (integer tokens read as the same double);
// std::string, bool; std::vector<T> an array; std::array<T, N> an array of exactly N values;
// std::optional<T> null or a value; a declared record an object or its array form.
//
// A record type declares itself with an overload found by argument-dependent lookup:
//   const JsonRecord<NodeRecord>& json_record_of(const NodeRecord*);
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brq_io/json_reader.hpp"
#include "brq_model/number_text.hpp"

namespace brq_io {

enum class JsonPresence { Required, Default };

template <typename R>
struct JsonField {
  std::string_view key;
  JsonPresence presence;
  std::function<void(JsonReader&, R&)> read;
};

template <typename R>
struct JsonRecord {
  std::string_view name;
  std::vector<JsonField<R>> fields;
  std::size_t min_items = 0;  // of the array form; 0 means every member
};

template <typename R>
concept JsonRecordType = requires(const R* r) {
  { json_record_of(r) } -> std::same_as<const JsonRecord<R>&>;
};

inline void read_json_value(JsonReader& in, std::int64_t& out) { out = in.int64_value(); }
inline void read_json_value(JsonReader& in, std::uint64_t& out) { out = in.uint64_value(); }
inline void read_json_value(JsonReader& in, std::uint32_t& out) { out = in.uint32_value(); }
inline void read_json_value(JsonReader& in, double& out) { out = in.number_value(); }
inline void read_json_value(JsonReader& in, bool& out) { out = in.bool_value(); }
inline void read_json_value(JsonReader& in, std::string& out) { out = in.string_value(); }

template <JsonRecordType R>
void read_json_value(JsonReader& in, R& out);

template <typename T>
void read_json_value(JsonReader& in, std::vector<T>& out) {
  in.begin_array();
  out.clear();  // the read replaces a default
  while (in.next_item()) read_json_value(in, out.emplace_back());
}

// A short array is reported at its opening bracket, a long one at its first extra value.
template <typename T, std::size_t N>
void read_json_value(JsonReader& in, std::array<T, N>& out) {
  const std::size_t line = in.line();
  const std::size_t column = in.column();
  in.begin_array();
  std::size_t count = 0;
  while (in.next_item()) {
    if (count == N) in.fail(brq_model::fmt("field `{}`: expected an array of {} values, found more", in.member(), N));
    read_json_value(in, out[count++]);
  }
  if (count != N) {
    throw JsonReader::error_at(
        line, column, brq_model::fmt("field `{}`: expected an array of {} values, found {}", in.member(), N, count));
  }
}

template <typename T>
void read_json_value(JsonReader& in, std::optional<T>& out) {
  if (in.peek() == JsonReader::Kind::Null) {
    in.null_value();
    out.reset();
    return;
  }
  read_json_value(in, out.emplace());
}

namespace detail {

// Names the member being read in the reader's messages, and restores the outer one afterwards.
class MemberScope {
 public:
  explicit MemberScope(JsonReader& in) : in_(in), outer_(in.member()) {}
  ~MemberScope() { in_.set_member(outer_); }
  MemberScope(const MemberScope&) = delete;
  MemberScope& operator=(const MemberScope&) = delete;

 private:
  JsonReader& in_;
  std::string_view outer_;
};

template <typename R>
void read_array_form(JsonReader& in, const JsonRecord<R>& decl, R& out) {
  const std::size_t most = decl.fields.size();
  const std::size_t least = decl.min_items == 0 ? most : decl.min_items;
  const std::string counts = least == most ? std::to_string(most) : brq_model::fmt("{} to {}", least, most);
  const std::size_t line = in.line();
  const std::size_t column = in.column();
  in.begin_array();
  std::size_t count = 0;
  while (in.next_item()) {
    if (count == most) {
      in.fail(brq_model::fmt("invalid length, expected an array of {} values for record `{}`, found more",
                             counts, decl.name));
    }
    in.set_member(decl.fields[count].key);
    decl.fields[count].read(in, out);
    ++count;
  }
  if (count < least) {
    throw JsonReader::error_at(line, column,
                              brq_model::fmt("invalid length {}, expected an array of {} values for record `{}`",
                                             count, counts, decl.name));
  }
}

template <typename R>
void read_object_form(JsonReader& in, const JsonRecord<R>& decl, R& out) {
  assert(decl.fields.size() <= 64 && "a record declares at most 64 members");
  std::uint64_t seen = 0;  // one bit per declared member
  std::string key;
  in.begin_object();
  for (;;) {
    const std::size_t line = in.line();  // of the closing brace when no key follows
    const std::size_t column = in.column();
    if (!in.next_key(key)) {
      for (std::size_t at = 0; at < decl.fields.size(); ++at) {
        if (decl.fields[at].presence == JsonPresence::Required && !(seen & (std::uint64_t{1} << at))) {
          throw JsonReader::error_at(line, column, brq_model::fmt("missing field `{}`", decl.fields[at].key));
        }
      }
      return;
    }
    std::size_t at = 0;
    while (at < decl.fields.size() && decl.fields[at].key != key) ++at;
    if (at == decl.fields.size()) {
      in.skip_value();
      continue;
    }
    if (seen & (std::uint64_t{1} << at)) {
      throw JsonReader::error_at(in.key_line(), in.key_column(), "duplicate field `" + key + "`");
    }
    seen |= std::uint64_t{1} << at;
    in.set_member(decl.fields[at].key);
    decl.fields[at].read(in, out);
  }
}

}  // namespace detail

template <JsonRecordType R>
void read_json_value(JsonReader& in, R& out) {
  const JsonRecord<R>& decl = json_record_of(static_cast<const R*>(nullptr));
  const detail::MemberScope scope(in);
  if (in.peek() == JsonReader::Kind::Array) {
    detail::read_array_form(in, decl, out);
  } else {
    detail::read_object_form(in, decl, out);
  }
}

// A member of R read by its type's rules.
template <typename R, typename T>
JsonField<R> json_field(std::string_view key, T R::*member, JsonPresence presence = JsonPresence::Required) {
  return JsonField<R>{key, presence, [member](JsonReader& in, R& record) { read_json_value(in, record.*member); }};
}

// One whole document whose root is the record R; only white space may follow it.
template <JsonRecordType R>
R read_json_document(std::string_view text) {
  JsonReader in(text);
  R out{};
  read_json_value(in, out);
  in.finish();
  return out;
}

}  // namespace brq_io
