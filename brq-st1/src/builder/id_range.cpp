// Node and bar ids past the 64-bit range: refused on their line (strict) or left out with a note
// naming it (lenient), never saturated onto the largest id, where they would merge.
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
  if (within_id_range(value)) return true;
  const auto why = outside_id_range(value, kind == IdKind::Node);
  if (!lenient) throw BuildError::malformed(context, why);
  record_note(brq_model::fmt("line {}: {} {} -- left out", deck_line(line.value_or(0)), upper_ascii(context), why));
  return false;
}

std::vector<double> Builder::ids_in_range(std::vector<double> values, IdKind kind, std::string_view context) {
  std::erase_if(values, [&](double v) { return !id_in_range(v, kind, context); });
  return values;
}

}  // namespace brq_st1::builder
