// The numbers of the lenient definition blocks: a block number (or a number naming another block)
// must be a whole number the script can use, and a value the script divides by or needs positive
// (a mesh size, a time step, a damping ratio, a count) must be one it can use. A block with a
// number or value it cannot use is left out: the strict mode refuses it on its deck line, the
// lenient mode notes it there and drops the block at its close, so that nothing built from it (a
// Python name, a lookup, a division) meets the number.
#include <cmath>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

namespace {

constexpr std::string_view kUsableNumber =
    "is not a usable block number (a whole number from 0 to 9223372036854774784, the largest double below 2^63)";

// Rounded halves away from zero, within the 64-bit range and not below 0; a number written past 2^53
// is usable up to the largest double below 2^63, and one computed from a rounded number is not.
bool usable_block_number(const expr::Num& value) {
  if (value.held() == expr::Num::Held::Rounded) return false;
  const double r = std::round(value.value);
  return r >= 0.0 && r < std::ldexp(1.0, 63);
}

std::string_view why_unusable(const expr::Num& value) {
  if (value.held() == expr::Num::Held::Rounded)
    return "is computed from a number past 2^53 that a double does not hold: no exact block number";
  return kUsableNumber;
}

}  // namespace

void Builder::open_block(std::string_view context) {
  open_blocks_.insert_or_assign(std::string(context), OpenBlockMark{line.value_or(0), false});
}

void Builder::leave_out(std::string_view context, std::string_view message) {
  const bool fire_part = context == kFireSectionPart;
  if (!lenient) throw BuildError::malformed(fire_part ? "section" : context, message);
  record_note(brq_model::fmt("line {}: {} -- {}", deck_line(line.value_or(0)), message,
                             fire_part ? "the fire section is left out; its bars keep the section's properties"
                                       : "the block is left out"));
  if (const auto it = open_blocks_.find(context); it != open_blocks_.end()) it->second.left_out = true;
}

brq_model::Id Builder::block_number(std::string_view context, std::string_view what, const expr::Num& value) {
  if (!usable_block_number(value)) leave_out(context, brq_model::fmt("{} {} {}", what, id_text(value), why_unusable(value)));
  return rounded_id(value);
}

brq_model::Id Builder::block_reference(std::string_view context, std::string_view owner, std::string_view what,
                                       const expr::Num& value) {
  if (!usable_block_number(value))
    leave_out(context, brq_model::fmt("{} names {} {}, which {}", owner, what, id_text(value), why_unusable(value)));
  return rounded_id(value);
}

void Builder::require_value(std::string_view context, std::string_view owner, std::string_view keyword, double value,
                            bool ok, std::string_view rule) {
  if (!ok) leave_out(context, brq_model::fmt("{} {} {} must be {}", owner, keyword, value, rule));
}

std::optional<std::size_t> Builder::keep_block(std::string_view context) {
  const auto it = open_blocks_.find(context);
  if (it == open_blocks_.end()) return line.value_or(0);
  const auto mark = it->second;
  open_blocks_.erase(it);
  if (mark.left_out) return std::nullopt;
  return mark.line;
}

void Builder::redefined_block(std::string_view context, std::size_t opened, std::int64_t number) {
  const auto label = context == "spectre reponse" ? brq_model::fmt("SPECTRE {} REPONSE", number)
                                                  : brq_model::fmt("{} {}", upper_ascii(context), number);
  if (!lenient) {
    line = opened;
    throw BuildError::malformed(context, label + " is defined a second time");
  }
  record_note(brq_model::fmt("line {}: {} is defined a second time -- this block replaces the earlier one",
                             deck_line(opened), label));
}

}  // namespace brq_st1::builder
