// The deck's JSON Schema (draft 2020-12), generated from the record declarations.
#include <algorithm>
#include <array>

#include "brq_io/deck.hpp"
#include "deck_declarations.hpp"

namespace brq_io {
namespace {

using deck::Presence;

// Root description text copied verbatim into the generated schema.
constexpr std::string_view kRootDescription =
    "Declarative YAML model format for the brasquel linear-static MVP. Generated from the deck reader's record "
    "declarations by `model_schema_json`; it describes the YAML deck, not the internal IR. Enumerated string fields "
    "(option, kind, frame) are validated in their canonical lowercase form; the loader additionally accepts uppercase "
    "variants. Regenerate this schema whenever the deck records change.";

// Builds one property schema per declared field. The field's own schema is followed by its
// description, a null or computed default, an enum of its words, and equal minItems and maxItems
// when schema_items is nonzero; a value of 3 gives both 3.
template <typename R>
Json property_schemas() {
  Json properties = Json::object();
  for (const auto& f : deck::record_decl<R>().fields) {
    Json p = f.schema();
    if (!f.extra.description.empty()) p.add("description", std::string(f.extra.description));
    if (f.null_default) p.add("default", nullptr);
    if (f.default_value) p.add("default", f.default_value());
    if (!f.extra.words.empty()) {
      Json words = Json::array();
      for (std::string_view w : f.extra.words) words.push(std::string(w));
      p.add("enum", std::move(words));
    }
    if (f.extra.schema_items != 0) {
      const auto n = static_cast<std::int64_t>(f.extra.schema_items);
      p.add("minItems", n).add("maxItems", n);
    }
    properties.add(std::string(f.key), std::move(p));
  }
  return properties;
}

template <typename R>
Json required_keys() {
  Json required = Json::array();
  for (const auto& f : deck::record_decl<R>().fields)
    if (f.presence == Presence::Required) required.push(std::string(f.key));
  return required;
}

template <typename R>
Json definition() {
  const auto& decl = deck::record_decl<R>();
  Json def = Json::object();
  if (!decl.description.empty()) def.add("description", std::string(decl.description));
  // additionalProperties false makes every record closed, so any key the declarations do not name
  // is invalid.
  def.add("type", "object").add("properties", property_schemas<R>()).add("additionalProperties", false);
  Json required = required_keys<R>();
  // The required key is left out when no field is required, rather than written as an empty array.
  if (!required.items().empty()) def.add("required", std::move(required));
  return def;
}

// Leading keys in this order, then the rest by bytes, "$defs" last.
int rank(const std::string& key) {
  // Leading keys rank 0 to 6 in this order, other keys rank 8 and "$defs" or "definitions" ranks
  // 9.
  static constexpr std::array<std::string_view, 7> kLeading{"$id", "$schema", "title", "description",
                                                            "type", "format", "properties"};
  for (std::size_t k = 0; k < kLeading.size(); ++k)
    if (key == kLeading[k]) return static_cast<int>(k);
  if (key == "$defs" || key == "definitions") return 9;
  return 8;
}

// Orders the keys of every schema object; the members of "properties" and "$defs" go by name.
void order(Json& value, bool by_name) {
  if (std::holds_alternative<Json::Array>(value.value())) {
    // Items of an array are schemas themselves, so they are ordered by rank.
    for (Json& item : value.items()) order(item, false);
    return;
  }
  if (!value.is_object()) return;
  auto& members = value.members();
  // Keys that tie outside rank 8 keep their insertion order, which is why the sort is stable; rank
  // 8 keys compare by bytes.
  std::stable_sort(members.begin(), members.end(), [by_name](const auto& a, const auto& b) {
    if (by_name) return a.first < b.first;
    const int ra = rank(a.first), rb = rank(b.first);
    return ra != rb ? ra < rb : (ra == 8 && a.first < b.first);
  });
  // Only the direct members of "properties" and "$defs" sort by name; the schemas inside them go
  // back to rank order.
  for (auto& [key, member] : members) order(member, !by_name && (key == "properties" || key == "$defs"));
}

}  // namespace

std::string model_schema_json() {
  Json defs = Json::object();
  // The definitions are added alphabetically, but order() sorts them by name anyway.
  defs.add("BarDto", definition<BarDto>())
      .add("CableElementDto", definition<CableElementDto>())
      .add("LoadCaseDto", definition<LoadCaseDto>())
      .add("LoadDto", definition<LoadDto>())
      .add("MaterialDto", definition<MaterialDto>())
      .add("NodeDto", definition<NodeDto>())
      .add("PropsDto", definition<PropsDto>())
      .add("SectionDto", definition<SectionDto>())
      .add("StudySectionDto", definition<StudySectionDto>())
      .add("SupportDto", definition<SupportDto>());
  Json root = Json::object();
  root.add("$schema", "https://json-schema.org/draft/2020-12/schema")
      .add("title", "brasquel model (MVP subset)")
      .add("description", std::string(kRootDescription))
      .add("type", "object")
      .add("properties", property_schemas<ModelDto>())
      .add("additionalProperties", false)
      .add("required", required_keys<ModelDto>())
      .add("$defs", std::move(defs));
  // Keys are ordered just before printing, so the output does not depend on the order of the add
  // calls above.
  order(root, false);
  return to_pretty_json(root) + "\n";
}

}  // namespace brq_io
