// Short float and optional-text notation for `repr`.
#include "value_text.hpp"

#include "brq_model/number_text.hpp"

namespace brasquel {

std::string short_float_list(const std::vector<double>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += brq_model::num_short(values[i]);
  }
  out += ']';
  return out;
}

std::string quoted_text(std::string_view s) { return brq_model::quoted(s, brq_model::C1Controls::Escaped); }

std::string optional_text(const std::optional<std::string>& text) {
  if (!text) return "None";
  return "Some(" + quoted_text(*text) + ")";
}

}  // namespace brasquel
