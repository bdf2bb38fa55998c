// Deck numbers past the 64-bit range of ids (nodes, bars, load cases, sections, materials and the
// other numbered records): refused on their line (strict) or left out with a note naming it
// (lenient), never saturated onto the largest id, where they would merge.
#include <algorithm>
#include <cmath>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

bool within_id_range(double v) {
  const double edge = std::ldexp(1.0, 63);
  return v >= -edge && v < edge;
}

std::string id_text(const expr::Num& v) {
  if (v.held() == expr::Num::Held::Whole) return std::to_string(v.whole());
  return brq_model::fmt("{}", v.value);
}

bool names_one_id(const expr::Num& v) {
  switch (v.held()) {
    case expr::Num::Held::Whole: return true;
    case expr::Num::Held::Double: return within_id_range(v.value);
    case expr::Num::Held::Rounded: return false;
  }
  return false;
}

namespace {

std::string_view noun(IdKind kind) {
  switch (kind) {
    case IdKind::Node: return "node";
    case IdKind::Bar: return "bar";
    case IdKind::LoadCase: return "load case";
    case IdKind::Section: return "section";
    case IdKind::Material: return "material";
    case IdKind::Armature: return "armature";
    case IdKind::Phase: return "phase";
    case IdKind::Phasage: return "PHASAGE";
    case IdKind::Envelope: return "envelope";
    case IdKind::Traffic: return "traffic case";
    case IdKind::Cable: return "cable";
    case IdKind::Response: return "response";
    case IdKind::Accelerogram: return "accelerogram";
    case IdKind::ItemId: return "id";
  }
  return "id";
}

}  // namespace

std::string outside_id_range(double v, IdKind kind) {
  return brq_model::fmt("{} {} lies outside the 64-bit range of ids (-9223372036854775808 to 9223372036854775807)",
                        noun(kind), v);
}

std::string not_one_id(const expr::Num& v, IdKind kind) {
  if (v.held() != expr::Num::Held::Rounded) return outside_id_range(v.value, kind);
  return brq_model::fmt("{} {} is computed from a number past 2^53 that a double does not hold, so it names no "
                        "exact id",
                        noun(kind), v.value);
}

bool Builder::id_in_range(const expr::Num& value, IdKind kind, std::string_view context) {
  return !ids_in_range({value}, kind, context).empty();
}

// One note for a whole list: a range of a few tokens can name millions of ids past the range.
std::vector<expr::Num> Builder::ids_in_range(std::vector<expr::Num> values, IdKind kind, std::string_view context) {
  const auto past = std::find_if_not(values.begin(), values.end(), names_one_id);
  if (past == values.end()) return values;
  const auto why = not_one_id(*past, kind);
  if (!lenient) throw BuildError::malformed(context, why);
  const auto left_out = std::erase_if(values, [](const expr::Num& v) { return !names_one_id(v); });
  const auto more = left_out > 1 ? brq_model::fmt(", with {} more ids of its list", left_out - 1) : std::string();
  record_note(
      brq_model::fmt("line {}: {} {} -- left out{}", deck_line(line.value_or(0)), upper_ascii(context), why, more));
  return values;
}

}  // namespace brq_st1::builder
