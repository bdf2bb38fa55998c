// The declaration of every deck record: its keys in order, the form of each value (from the
// member's type), whether a key is required, defaulted or optional, enumerated words, schema size
// bounds and descriptions. The reader, the schema and the key lists of messages all come from it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "brq_io/deck_records.hpp"
#include "brq_io/json_text.hpp"
#include "brq_io/number_read.hpp"
#include "brq_model/interrupt.hpp"

namespace brq_io::deck {

// read_record checks only Required. An absent key of any other kind simply leaves the member's
// initial value. Default, Optional and Empty differ only in what the schema publishes.
enum class Presence {
  Required,
  Default,   // an absent key takes the record's initial value, which the schema publishes
  Optional,  // an absent, empty or null value is absent; the schema's default is null
  Empty,     // a list that is empty when absent; the schema gives no default
};

// Fails the reading at a node: "{source}:{line}:{column}: {path}: {message}".
struct ReadContext {
  // Held by reference, so the string must outlive the context; read_deck_yaml binds it to its own
  // parameter.
  const std::string& source;
  [[noreturn]] void fail(const YamlNode& at, const std::string& path, const std::string& message) const;
};

// read_record uses none of these; they serve only the schema side.
struct FieldExtra {
  std::vector<std::string_view> words;  // the schema's enumeration
  std::string_view description;
  std::size_t schema_items = 0;  // exact list size that only the schema states
};

// One key of record R. The closures are filled by field(), which knows the member's type, so every
// FieldDecl<R> can share one vector.
template <typename R>
struct FieldDecl {
  std::string_view key;
  Presence presence;
  FieldExtra extra;
  // Called with the record, the value node, the path of the key and the context. It writes
  // straight into the record's member.
  std::function<void(R&, const YamlNode&, const std::string&, const ReadContext&)> read;
  std::function<Json()> schema;         // the property schema without description and default
  std::function<Json()> default_value;  // Presence::Default only
  bool null_default = false;            // optional values publish "default": null, record blocks do not
};

// `name` is the $defs entry that ref_schema points to. It must match the name under which the
// schema stores the record.
template <typename R>
struct RecordDecl {
  std::string_view name;
  std::string_view description;
  std::vector<FieldDecl<R>> fields;
};

// Only declared; each record type has an explicit specialization defined in deck_declarations.cpp.
template <typename R>
const RecordDecl<R>& record_decl();

// Marks the types read as mappings through record_decl. read_value and schema_of branch on it. A
// new record type needs an entry here and a record_decl specialization.
template <typename T>
inline constexpr bool kIsRecord = false;
template <> inline constexpr bool kIsRecord<NodeDto> = true;
template <> inline constexpr bool kIsRecord<MaterialDto> = true;
template <> inline constexpr bool kIsRecord<PropsDto> = true;
template <> inline constexpr bool kIsRecord<SectionDto> = true;
template <> inline constexpr bool kIsRecord<BarDto> = true;
template <> inline constexpr bool kIsRecord<SupportDto> = true;
template <> inline constexpr bool kIsRecord<CableElementDto> = true;
template <> inline constexpr bool kIsRecord<LoadDto> = true;
template <> inline constexpr bool kIsRecord<LoadCaseDto> = true;
template <> inline constexpr bool kIsRecord<StudySectionDto> = true;
template <> inline constexpr bool kIsRecord<ModelDto> = true;

template <typename R>
concept DeckRecord = kIsRecord<R>;

// These declarations let other units call the specializations without instantiating the undefined
// primary template.
template <> const RecordDecl<NodeDto>& record_decl<NodeDto>();
template <> const RecordDecl<MaterialDto>& record_decl<MaterialDto>();
template <> const RecordDecl<PropsDto>& record_decl<PropsDto>();
template <> const RecordDecl<SectionDto>& record_decl<SectionDto>();
template <> const RecordDecl<BarDto>& record_decl<BarDto>();
template <> const RecordDecl<SupportDto>& record_decl<SupportDto>();
template <> const RecordDecl<CableElementDto>& record_decl<CableElementDto>();
template <> const RecordDecl<LoadDto>& record_decl<LoadDto>();
template <> const RecordDecl<LoadCaseDto>& record_decl<LoadCaseDto>();
template <> const RecordDecl<StudySectionDto>& record_decl<StudySectionDto>();
template <> const RecordDecl<ModelDto>& record_decl<ModelDto>();

// Lets schema_of and field() tell std::optional members apart, for nullable schemas and null
// defaults.
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};

// ---- reading -----------------------------------------------------------------------------------

std::string found_text(const YamlNode& node);
// Builders of the dotted and indexed paths used in every message.
std::string key_path(const std::string& parent, std::string_view key);
std::string index_path(const std::string& parent, std::size_t index);
// The read of one scalar form; fails with "expected {what}, found {found}" and range messages.
void read_scalar(const ReadContext& ctx, const YamlNode& node, const std::string& path, std::int64_t& out);
void read_scalar(const ReadContext& ctx, const YamlNode& node, const std::string& path, std::uint64_t& out);
void read_scalar(const ReadContext& ctx, const YamlNode& node, const std::string& path, double& out);
void read_scalar(const ReadContext& ctx, const YamlNode& node, const std::string& path, std::string& out);
void read_scalar(const ReadContext& ctx, const YamlNode& node, const std::string& path, AnyValue& out);

template <DeckRecord R>
void read_record(const ReadContext& ctx, const YamlNode& node, const std::string& path, R& out);

template <typename T>
void read_value(const ReadContext& ctx, const YamlNode& node, const std::string& path, T& out);

// A fixed-length list. The kind is checked first, then the count: [1, 2] for N = 3 fails "expected
// a sequence of 3 numbers, found 2". Elements are read through read_value with paths such as
// "soil[1]".
template <typename T, std::size_t N>
void read_value(const ReadContext& ctx, const YamlNode& node, const std::string& path, std::array<T, N>& out) {
  if (node.kind != YamlNode::Kind::Sequence)
    ctx.fail(node, path, "expected a sequence of " + std::to_string(N) + " numbers, found " + found_text(node));
  if (node.items.size() != N)
    ctx.fail(node, path, "expected a sequence of " + std::to_string(N) + " numbers, found " +
                             std::to_string(node.items.size()));
  for (std::size_t k = 0; k < N; ++k) read_value(ctx, *node.items[k], index_path(path, k), out[k]);
}

// An empty value leaves `out` untouched, which is an empty list when the record is fresh. An
// explicit null is refused as "found null". Elements are read in order into the resized vector.
template <typename T>
void read_value(const ReadContext& ctx, const YamlNode& node, const std::string& path, std::vector<T>& out) {
  if (node.kind == YamlNode::Kind::Null && !node.explicit_null) return;  // an empty value: an empty list
  if (node.kind != YamlNode::Kind::Sequence) ctx.fail(node, path, "expected a sequence, found " + found_text(node));
  out.resize(node.items.size());
  for (std::size_t k = 0; k < node.items.size(); ++k) read_value(ctx, *node.items[k], index_path(path, k), out[k]);
}

// Any null, explicit or empty, leaves the optional disengaged. Otherwise a value-initialized T is
// emplaced and read in place, so optional lists and records use their own rules.
template <typename T>
void read_value(const ReadContext& ctx, const YamlNode& node, const std::string& path, std::optional<T>& out) {
  if (node.kind == YamlNode::Kind::Null) return;  // absent
  out.emplace();
  read_value(ctx, node, path, *out);
}

// Records go to read_record and everything else to the read_scalar overload chosen by the member's
// type.
template <typename T>
void read_value(const ReadContext& ctx, const YamlNode& node, const std::string& path, T& out) {
  if constexpr (DeckRecord<T>) {
    read_record(ctx, node, path, out);
  } else {
    read_scalar(ctx, node, path, out);
  }
}

// An empty value reads as a mapping with no keys, so it then fails only on required keys; an
// explicit null is refused. Keys are handled in document order: unknown and duplicate keys fail
// first, then missing required keys in declaration order at the mapping's position. Absent keys
// write nothing, so `out` should start freshly constructed.
template <DeckRecord R>
void read_record(const ReadContext& ctx, const YamlNode& node, const std::string& path, R& out) {
  // May throw brq_model::Interrupted; checking here lets a stop request take effect partway
  // through a large deck.
  brq_model::check_interrupt();  // between records: a deck may hold millions
  const auto& decl = record_decl<R>();
  const bool empty = node.kind == YamlNode::Kind::Null && !node.explicit_null;
  if (node.kind != YamlNode::Kind::Mapping && !empty)
    ctx.fail(node, path, "expected a mapping, found " + found_text(node));
  std::vector<bool> seen(decl.fields.size(), false);
  // items alternate key and value, so k walks the keys and k + 1 is the key's value.
  for (std::size_t k = 0; k + 1 < node.items.size(); k += 2) {
    const YamlNode& key = *node.items[k];
    // A non-scalar key is named by found_text, such as "a mapping". It can never match a field, so
    // it is reported as an unknown key.
    const std::string name = key.kind == YamlNode::Kind::Scalar ? key.text : found_text(key);
    std::size_t at = 0;
    while (at < decl.fields.size() && (key.kind != YamlNode::Kind::Scalar || decl.fields[at].key != key.text)) ++at;
    if (at == decl.fields.size()) {
      std::string list;
      for (const auto& f : decl.fields) list += (list.empty() ? "" : ", ") + std::string(f.key);
      ctx.fail(key, key_path(path, name), "unknown key `" + name + "` (expected one of: " + list + ")");
    }
    // The duplicate check is per declared field, so a repeated key fails at its second occurrence.
    if (seen[at]) ctx.fail(key, key_path(path, name), "duplicate key `" + name + "`");
    seen[at] = true;
    decl.fields[at].read(out, *node.items[k + 1], key_path(path, name), ctx);
  }
  // Runs after every present key has been read, so an unknown or malformed key is reported before
  // a missing one.
  for (std::size_t at = 0; at < decl.fields.size(); ++at) {
    if (!seen[at] && decl.fields[at].presence == Presence::Required)
      ctx.fail(node, path, "missing required key `" + std::string(decl.fields[at].key) + "`");
  }
  out.pos = SourcePos{node.line, node.column, path};
}

// ---- schema ------------------------------------------------------------------------------------

Json number_schema();
// Overloads chosen by a null pointer of the member's type, so schema_of can pick one without a
// value. AnyValue gets the empty schema, which accepts anything.
inline Json scalar_schema(std::int64_t*) { return Json::object().add("type", "integer").add("format", "int64"); }
inline Json scalar_schema(std::uint64_t*) {
  return Json::object().add("type", "integer").add("format", "uint").add("minimum", 0);
}
inline Json scalar_schema(double*) { return number_schema(); }
inline Json scalar_schema(std::string*) { return Json::object().add("type", "string"); }
inline Json scalar_schema(AnyValue*) { return Json::object(); }

template <typename T>
Json schema_of();

// "#/$defs/{name}"
Json ref_schema(std::string_view name);
// The same schema with "null" added to its type.
Json nullable(Json schema);

// Branch order matters: std::array also has value_type, so tuple_size is tested first, and
// std::string is excluded from the list branch. A fixed-size array always publishes numeric items
// with equal minItems and maxItems. An optional record becomes anyOf with null rather than a
// nullable $ref.
template <typename T>
Json schema_of() {
  if constexpr (DeckRecord<T>) {
    return ref_schema(record_decl<T>().name);
  } else if constexpr (IsOptional<T>::value) {
    using Inner = typename T::value_type;
    if constexpr (DeckRecord<Inner>) {
      Json any = Json::array();
      any.push(ref_schema(record_decl<Inner>().name)).push(Json::object().add("type", "null"));
      return Json::object().add("anyOf", std::move(any));
    } else if constexpr (std::is_same_v<Inner, AnyValue>) {
      return Json::object();
    } else {
      return nullable(schema_of<Inner>());
    }
  } else if constexpr (requires { std::tuple_size<T>::value; }) {
    const auto n = static_cast<std::int64_t>(std::tuple_size<T>::value);
    return Json::object().add("type", "array").add("items", number_schema()).add("minItems", n).add("maxItems", n);
  } else if constexpr (requires { typename T::value_type; } && !std::is_same_v<T, std::string>) {
    return Json::object().add("type", "array").add("items", schema_of<typename T::value_type>());
  } else {
    return scalar_schema(static_cast<T*>(nullptr));
  }
}

// Every vector default is published as [], whatever the record's initial list holds.
inline Json default_json(double v) { return Json(v); }
inline Json default_json(const std::string& v) { return Json(v); }
template <typename T>
Json default_json(const std::vector<T>&) { return Json::array(); }  // every list default is empty

// The member pointer is captured by the read and default closures. null_default is set only for
// Optional non-record optionals. default_value is filled only for Default keys whose type some
// default_json overload accepts, evaluated from a fresh R{} on each call.
template <typename R, typename T>
FieldDecl<R> field(std::string_view key, T R::*member, Presence presence, FieldExtra extra = {}) {
  FieldDecl<R> decl{key, presence, std::move(extra), {}, {}, {}};
  decl.read = [member](R& record, const YamlNode& node, const std::string& path, const ReadContext& ctx) {
    read_value(ctx, node, path, record.*member);
  };
  decl.schema = [] { return schema_of<T>(); };
  if constexpr (IsOptional<T>::value) decl.null_default = presence == Presence::Optional && !DeckRecord<typename T::value_type>;
  if constexpr (requires(const T& v) { default_json(v); }) {
    if (presence == Presence::Default) decl.default_value = [member] { return default_json(R{}.*member); };
  }
  return decl;
}

}  // namespace brq_io::deck
