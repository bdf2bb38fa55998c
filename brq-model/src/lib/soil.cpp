// The soil-axis word.
#include "brq_model/soil.hpp"

#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"

namespace brq_model {

// The word is matched case-insensitively, so "FX" and "fx" both give Fx. Any other word throws
// WordError, which quotes the lowercased word.
SoilAxis soil_axis(std::string_view word) {
  const std::string lower = ascii_lower(word);
  if (lower == "fx") return SoilAxis::Fx;
  if (lower == "fy") return SoilAxis::Fy;
  if (lower == "fz") return SoilAxis::Fz;
  if (lower == "mx") return SoilAxis::Mx;
  throw WordError(fmt("unknown soil axis '{}' (expected fx/fy/fz/mx)", lower));
}

}  // namespace brq_model
