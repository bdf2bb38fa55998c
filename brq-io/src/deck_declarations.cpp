// The deck's record declarations, and the scalar reads they use.
#include "deck_declarations.hpp"

#include "brq_model/number_text.hpp"

namespace brq_io::deck {
namespace {

// Short aliases for the four Presence values, so each declaration table below fits one field per
// call.
constexpr Presence Req = Presence::Required;
constexpr Presence Def = Presence::Default;
constexpr Presence Opt = Presence::Optional;
constexpr Presence Empty = Presence::Empty;

// Descriptions handed to FieldExtra::description. The reader never consults them; they reach only
// the published schema.
constexpr std::string_view kModelOptionDoc =
    "Analysis option fixing the active DOF set (one of `plane`/`grill`/`spatiale`). The schema\nvalidates the canonical lowercase form; the loader also accepts uppercase variants.";
constexpr std::string_view kModelUnitsDoc =
    "Informational only (the engine is unit-agnostic except code laws); accepts arbitrary content.";
constexpr std::string_view kModelCableElementsDoc =
    "Catenary cable elements (E2; ADR-013 vocabulary). Consumed ONLY by the geometric-NL\ndriver `solve_cable_static` (Python binding); every linear/iterative solve — including\nthe YAML/CLI `solve_static` runner — hard-rejects a cable-carrying model with a typed\nmessage routing the user to the cable driver.";
constexpr std::string_view kModelCombinationsDoc =
    "Declarative combinations (Phase 1; currently parsed but not lowered); accepts arbitrary content.";
constexpr std::string_view kModelEnvelopesDoc =
    "Declarative envelopes (Phase 1; currently parsed but not lowered); accepts arbitrary content.";
constexpr std::string_view kSectionKindDoc =
    "Section kind: `constant`, `var_lin` (linear taper), or `var_para` (parabolic taper). The\nschema validates the canonical lowercase form; the loader also accepts uppercase variants.";
constexpr std::string_view kSectionAxisDoc =
    "`var_lin` only: which local dimension varies, `\"y\"` or `\"z\"` (default `\"y\"`). The inertia bending\nacross the varying dimension (its *height*) interpolates as degree-3 — cube of linearly-interpolated\ncube roots of the end inertias — the other linearly (CCS §2.5): `y` ⇒ `iz` cubic, `z` ⇒ `iy` cubic.";
constexpr std::string_view kBarSoilDoc =
    "Winkler soil moduli `[kfx, kfy, kfz, kmx]` (local axes).";
constexpr std::string_view kBarSoilZonesDoc =
    "Per-zone Winkler soil (REF-3): each entry is `[kfx, kfy, kfz, kmx, x_end]` with `x_end` the absolute\nabscissa of the zone's far edge (ascending; the last should equal the bar length). Takes precedence\nover `soil`.";
constexpr std::string_view kSupportElasticDiagDoc =
    "Diagonal elastic stiffness per global DOF — exactly 6 entries `[kdx,kdy,kdz,krx,kry,krz]`.";
constexpr std::string_view kSupportElasticFullDoc =
    "REF-1 coupled elastic support: the symmetric 6x6 stiffness as its **column-packed lower triangle**\n`[K00, K10..K50, K11, K21..K51, K22, ..., K55]` (21 entries), in the node's support frame. The spring\nDOFs must be left free (not in `fixed`).";
constexpr std::string_view kCableElementRecordDoc =
    "A catenary cable element: anchors `n1`/`n2` (node ids), unstrained length `l0` (> 0),\naxial rigidity `ea` (> 0), weight per unit unstrained length `w` (>= 0, global -Z;\nelement data — always active in the cable driver, not a load).";
constexpr std::string_view kLoadFrameDoc =
    "Load frame for distributed/concentrated bar loads: `global`/`glo`, `local`/`loc`, or\n`projected`/`pro`. The schema validates the canonical lowercase form; the loader also\naccepts uppercase variants (e.g. `GLO`).";
constexpr std::string_view kStudySectionRecordDoc =
    "A study-section block (legacy ETUDE/SUP/SEUL). Exactly one of `divisions` / `rel` / `abs` selects the\nabscissa mode:\n```yaml\nstudy:\n  - bar: 1\n    name: span        # optional label\n    divisions: 8      # PAS-style: 8 equal segments ⇒ 9 sections\n  - bar: 2\n    rel: [0.0, 0.5, 1.0]   # explicit relative abscissae ξ∈[0,1]\n  - bar: 3\n    abs: [0.0, 2.5]        # explicit distances from the origin end\n```";

}  // namespace

// Built once on first call and returned by reference, as every record_decl specialization is.
// Field order is the order the schema lists properties and the order of the "expected one of" list
// in unknown-key messages. All four keys are required, so `{id: 1}` fails at the mapping with
// "missing required key `x`".
template <>
const RecordDecl<NodeDto>& record_decl<NodeDto>() {
  static const RecordDecl<NodeDto> decl{"NodeDto", "", {
      field("id", &NodeDto::id, Req), field("x", &NodeDto::x, Req), field("y", &NodeDto::y, Req),
      field("z", &NodeDto::z, Req)}};
  return decl;
}

template <>
const RecordDecl<MaterialDto>& record_decl<MaterialDto>() {
  using M = MaterialDto;
  // id and E must be given. nu and g_dyn keep MaterialDto's initial values when absent, and
  // field() publishes those values as schema defaults. name, rho and alpha_temp may be left out.
  static const RecordDecl<M> decl{"MaterialDto", "", {
      field("id", &M::id, Req), field("name", &M::name, Opt), field("E", &M::E, Req), field("nu", &M::nu, Def),
      field("rho", &M::rho, Opt), field("g_dyn", &M::g_dyn, Def), field("alpha_temp", &M::alpha_temp, Opt)}};
  return decl;
}

template <>
const RecordDecl<PropsDto>& record_decl<PropsDto>() {
  using P = PropsDto;
  // Every key is optional, so an empty mapping or an empty value reads into a PropsDto whose
  // members all keep their initial values.
  static const RecordDecl<P> decl{"PropsDto", "", {
      field("sx", &P::sx, Opt), field("sy", &P::sy, Opt), field("sz", &P::sz, Opt), field("ix", &P::ix, Opt),
      field("iy", &P::iy, Opt), field("iz", &P::iz, Opt), field("ipol", &P::ipol, Opt), field("vy", &P::vy, Opt),
      field("wy", &P::wy, Opt), field("vz", &P::vz, Opt), field("wz", &P::wz, Opt), field("exty", &P::exty, Opt),
      field("extz", &P::extz, Opt)}};
  return decl;
}

template <>
const RecordDecl<SectionDto>& record_decl<SectionDto>() {
  using S = SectionDto;
  // The enumerated words of `kind` go into FieldExtra::words, which only the schema publishes.
  // read_record does not compare the text against them, so the check of the word happens after
  // this reading. `axis` carries no words, only a description.
  static const RecordDecl<S> decl{"SectionDto", "", {
      field("id", &S::id, Req), field("name", &S::name, Opt),
      field("kind", &S::kind, Req, {{"constant", "var_lin", "var_para"}, kSectionKindDoc}),
      field("props", &S::props, Opt), field("props_or", &S::props_or, Opt), field("props_mi", &S::props_mi, Opt),
      field("props_ex", &S::props_ex, Opt), field("axis", &S::axis, Opt, {{}, kSectionAxisDoc})}};
  return decl;
}

template <>
const RecordDecl<BarDto>& record_decl<BarDto>() {
  using B = BarDto;
  // Five keys are required. beta and releases are defaulted, and soil_zones defaults to an empty
  // list (default_json of a vector is always `[]`).
  static const RecordDecl<B> decl{"BarDto", "", {
      field("id", &B::id, Req), field("n1", &B::n1, Req), field("n2", &B::n2, Req),
      field("section", &B::section, Req), field("material", &B::material, Req), field("beta", &B::beta, Def),
      field("releases", &B::releases, Def), field("ecc_or", &B::ecc_or, Opt), field("ecc_ex", &B::ecc_ex, Opt),
      field("soil", &B::soil, Opt, {{}, kBarSoilDoc}), field("soil_zones", &B::soil_zones, Def, {{}, kBarSoilZonesDoc})}};
  return decl;
}

template <>
const RecordDecl<SupportDto>& record_decl<SupportDto>() {
  using S = SupportDto;
  // The counts 6 and 21 are FieldExtra::schema_items, the exact lengths the schema states for
  // these two lists.
  static const RecordDecl<S> decl{"SupportDto", "", {
      field("node", &S::node, Req), field("fixed", &S::fixed, Def),
      field("elastic_diag", &S::elastic_diag, Opt, {{}, kSupportElasticDiagDoc, 6}),
      field("elastic_full", &S::elastic_full, Opt, {{}, kSupportElasticFullDoc, 21}),
      field("rot_alpha", &S::rot_alpha, Opt)}};
  return decl;
}

template <>
const RecordDecl<CableElementDto>& record_decl<CableElementDto>() {
  using C = CableElementDto;
  // The only declaration besides StudySectionDto that carries a record-level description. w is the
  // one defaulted key; the other five are required.
  static const RecordDecl<C> decl{"CableElementDto", kCableElementRecordDoc, {
      field("id", &C::id, Req), field("n1", &C::n1, Req), field("n2", &C::n2, Req), field("l0", &C::l0, Req),
      field("ea", &C::ea, Req), field("w", &C::w, Def)}};
  return decl;
}

template <>
const RecordDecl<LoadDto>& record_decl<LoadDto>() {
  using L = LoadDto;
  // One flat record holds the keys of every load kind. Only `type` is required; the rest are
  // defaulted or optional, so a load writes just the keys its type uses. Any key listed here is
  // accepted for any type.
  static const RecordDecl<L> decl{"LoadDto", "", {
      field("type", &L::type, Req), field("node", &L::node, Opt), field("bar", &L::bar, Opt),
      field("fx", &L::fx, Def), field("fy", &L::fy, Def), field("fz", &L::fz, Def),
      field("mx", &L::mx, Def), field("my", &L::my, Def), field("mz", &L::mz, Def),
      field("frame", &L::frame, Def, {{"global", "glo", "local", "loc", "projected", "pro"}, kLoadFrameDoc}),
      field("dx", &L::dx, Opt), field("dy", &L::dy, Opt), field("dz", &L::dz, Opt),
      field("rx", &L::rx, Opt), field("ry", &L::ry, Opt), field("rz", &L::rz, Opt),
      field("dt", &L::dt, Def), field("gy", &L::gy, Def), field("gz", &L::gz, Def), field("gx", &L::gx, Def),
      field("at", &L::at, Def), field("w1", &L::w1, Opt), field("w2", &L::w2, Opt), field("wmid", &L::wmid, Opt),
      field("eps_x", &L::eps_x, Def), field("kappa_x", &L::kappa_x, Def), field("kappa_y", &L::kappa_y, Def),
      field("kappa_z", &L::kappa_z, Def), field("x1", &L::x1, Def), field("x2", &L::x2, Def),
      field("e1", &L::e1, Opt), field("e2", &L::e2, Opt), field("jump", &L::jump, Opt),
      field("vy", &L::vy, Def), field("vz", &L::vz, Def)}};
  return decl;
}

template <>
const RecordDecl<LoadCaseDto>& record_decl<LoadCaseDto>() {
  using C = LoadCaseDto;
  // `loads` is Empty: an absent key or an empty value leaves the case with no loads.
  static const RecordDecl<C> decl{"LoadCaseDto", "", {
      field("id", &C::id, Req), field("name", &C::name, Opt), field("loads", &C::loads, Empty)}};
  return decl;
}

template <>
const RecordDecl<StudySectionDto>& record_decl<StudySectionDto>() {
  using S = StudySectionDto;
  // The three abscissa modes are each optional. The "exactly one" rule in the description is
  // therefore not enforced by read_record.
  static const RecordDecl<S> decl{"StudySectionDto", kStudySectionRecordDoc, {
      field("bar", &S::bar, Req), field("name", &S::name, Opt), field("divisions", &S::divisions, Opt),
      field("rel", &S::rel, Opt), field("abs", &S::abs, Opt)}};
  return decl;
}

template <>
const RecordDecl<ModelDto>& record_decl<ModelDto>() {
  using M = ModelDto;
  // The root record that read_deck_yaml reads. Every list defaults to empty when absent.
  // combinations and envelopes are optional and documented as holding arbitrary content.
  static const RecordDecl<M> decl{"ModelDto", "", {
      field("option", &M::option, Req, {{"plane", "grill", "spatiale"}, kModelOptionDoc}),
      field("units", &M::units, Opt, {{}, kModelUnitsDoc}),
      field("materials", &M::materials, Empty), field("sections", &M::sections, Empty),
      field("nodes", &M::nodes, Empty), field("bars", &M::bars, Empty), field("supports", &M::supports, Empty),
      field("cable_elements", &M::cable_elements, Empty, {{}, kModelCableElementsDoc}),
      field("load_cases", &M::load_cases, Empty), field("study", &M::study, Empty),
      field("combinations", &M::combinations, Opt, {{}, kModelCombinationsDoc}),
      field("envelopes", &M::envelopes, Opt, {{}, kModelEnvelopesDoc})}};
  return decl;
}

// Builds the "{source}:{line}:{column}: {path}" prefix from the node's position and throws, so no
// call site continues after it.
void ReadContext::fail(const YamlNode& at, const std::string& path, const std::string& message) const {
  throw IoError::yaml(located(source, SourcePos{at.line, at.column, path}) + ": " + message);
}

// Describes what was found, for messages. A plain scalar abc gives `'abc'`. A quoted "abc" gives
// `the quoted text "abc"`. `~` gives "null", and a key with nothing after it gives "an empty
// value".
std::string found_text(const YamlNode& node) {
  switch (node.kind) {
    case YamlNode::Kind::Null: return node.explicit_null ? "null" : "an empty value";
    case YamlNode::Kind::Sequence: return "a sequence";
    case YamlNode::Kind::Mapping: return "a mapping";
    case YamlNode::Kind::Scalar: break;
  }
  return node.plain ? "'" + node.text + "'" : "the quoted text \"" + node.text + "\"";
}

// ("", "nodes") gives "nodes" and ("nodes[2]", "x") gives "nodes[2].x". An empty parent is the
// document root.
std::string key_path(const std::string& parent, std::string_view key) {
  return parent.empty() ? std::string(key) : parent + "." + std::string(key);
}

// ("nodes", 2) gives "nodes[2]"; indices are 0-based.
std::string index_path(const std::string& parent, std::size_t index) {
  return parent + "[" + std::to_string(index) + "]";
}

namespace {

// Turns a NumberRead into the value or a located failure. Each fail call throws, so no case falls
// through to the next. A malformed read ends in the generic "expected …, found …" message.
template <typename T>
T checked(const ReadContext& ctx, const YamlNode& node, const std::string& path, NumberRead<T> read, const char* what,
          const char* noun) {
  switch (read.status) {
    case NumberStatus::Ok: return read.value;
    case NumberStatus::OutOfRange: ctx.fail(node, path, std::string(noun) + " out of range: '" + node.text + "'");
    case NumberStatus::Negative: ctx.fail(node, path, "a count cannot be negative, found '" + node.text + "'");
    case NumberStatus::Malformed: break;
  }
  ctx.fail(node, path, std::string("expected ") + what + ", found " + found_text(node));
}

// Only plain scalars are handed to the number parsers: a quoted "7", a null, a sequence or a
// mapping never reach read_yaml_integer and friends.
bool plain_scalar(const YamlNode& node) { return node.kind == YamlNode::Kind::Scalar && node.plain; }

}  // namespace

// A signed integer taken from a plain scalar. Out-of-range text is reported as "integer out of
// range: '…'".
void read_scalar(const ReadContext& ctx, const YamlNode& node, const std::string& path, std::int64_t& out) {
  out = checked(ctx, node, path, plain_scalar(node) ? read_yaml_integer(node.text) : NumberRead<std::int64_t>{},
                "an integer", "integer");
}

// An unsigned count. A negative text gives "a count cannot be negative, found '…'" and an
// oversized one gives "count out of range".
void read_scalar(const ReadContext& ctx, const YamlNode& node, const std::string& path, std::uint64_t& out) {
  out = checked(ctx, node, path, plain_scalar(node) ? read_yaml_count(node.text) : NumberRead<std::uint64_t>{},
                "a count", "count");
}

// A real number from a plain scalar. Any other node is reported as "expected a number, found …".
void read_scalar(const ReadContext& ctx, const YamlNode& node, const std::string& path, double& out) {
  out = checked(ctx, node, path, plain_scalar(node) ? read_yaml_real(node.text) : NumberRead<double>{}, "a number", "number");
}

// Any scalar is accepted, plain or quoted, so an unquoted 7 reads as the text "7". Null, sequence
// and mapping nodes are refused.
void read_scalar(const ReadContext& ctx, const YamlNode& node, const std::string& path, std::string& out) {
  if (node.kind != YamlNode::Kind::Scalar) ctx.fail(node, path, "expected text, found " + found_text(node));
  out = node.text;
}

// Never fails and keeps no content, only the position and a coarse shape. A scalar and a non-empty
// sequence or mapping all become Content.
void read_scalar(const ReadContext&, const YamlNode& node, const std::string& path, AnyValue& out) {
  using Shape = AnyValue::Shape;
  out.pos = SourcePos{node.line, node.column, path};
  if (node.kind == YamlNode::Kind::Null) out.shape = Shape::Null;
  else if (node.kind == YamlNode::Kind::Sequence && node.items.empty()) out.shape = Shape::EmptySequence;
  else if (node.kind == YamlNode::Kind::Mapping && node.items.empty()) out.shape = Shape::EmptyMapping;
  else out.shape = Shape::Content;
}

Json number_schema() { return Json::object().add("type", "number").add("format", "double"); }

// ref_schema("NodeDto") gives {"$ref": "#/$defs/NodeDto"}.
Json ref_schema(std::string_view name) { return Json::object().add("$ref", "#/$defs/" + std::string(name)); }

// {"type": "number", "format": "double"} becomes type ["number", "null"]. A schema with no "type"
// member, such as a $ref or the empty schema, is returned unchanged.
Json nullable(Json schema) {
  for (auto& [key, value] : schema.members()) {
    if (key == "type") value = Json(Json::Array{value, Json("null")});
  }
  return schema;
}

}  // namespace brq_io::deck

namespace brq_io {

// The tree is read with the default limits and then walked as a ModelDto from the empty path, so
// top-level keys are reported by their bare names. root holds the shared nodes alive until the
// walk ends.
ModelDto read_deck_yaml(std::string_view text, const std::string& source) {
  const auto root = read_yaml_tree(text, source);
  ModelDto deck;
  deck::read_record(deck::ReadContext{source}, *root, "", deck);
  return deck;
}

}  // namespace brq_io
