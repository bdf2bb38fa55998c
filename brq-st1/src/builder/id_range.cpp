// Node and bar ids past the 64-bit range: refused on their line (strict) or left out with a note
// naming it (lenient), never saturated onto the largest id, where they would merge.
#include <algorithm>
#include <cmath>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

bool within_id_range(double v) {
  const double edge = std::ldexp(1.0, 63);
  return v >= -edge && v <= edge;
}

std::string outside_id_range(double v, bool node) {
  return brq_model::fmt("{} {} lies outside the 64-bit range of ids (-9223372036854775808 to 9223372036854775807)",
                        node ? "node" : "bar", v);
}

bool Builder::id_in_range(double value, IdKind kind, std::string_view context) {
  return !ids_in_range({value}, kind, context).empty();
}

// One note for a whole list: a range of a few tokens can name millions of ids past the range.
std::vector<double> Builder::ids_in_range(std::vector<double> values, IdKind kind, std::string_view context) {
  const auto past = std::find_if_not(values.begin(), values.end(), within_id_range);
  if (past == values.end()) return values;
  const auto why = outside_id_range(*past, kind == IdKind::Node);
  if (!lenient) throw BuildError::malformed(context, why);
  const auto left_out = std::erase_if(values, [](double v) { return !within_id_range(v); });
  const auto more = left_out > 1 ? brq_model::fmt(", with {} more ids of its list", left_out - 1) : std::string();
  record_note(
      brq_model::fmt("line {}: {} {} -- left out{}", deck_line(line.value_or(0)), upper_ascii(context), why, more));
  return values;
}

}  // namespace brq_st1::builder
