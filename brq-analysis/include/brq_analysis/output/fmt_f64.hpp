// The number text of every presentation output (RESU tables, listings, the calculation note),
// and the right-alignment used by the fixed-width tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brq_analysis::output {

// Fixed point, six decimals correctly rounded, trailing zeros dropped but at least one decimal:
// 1.5, 2.0, 0.123457, 1234567.0. Only an exact zero loses its sign (-1e-7 is "-0.0").
// NaN is "NaN", the infinities "+inf" and "-inf".
std::string fmt_f64(double x);

// Right-aligns `text` in `width` bytes; a text that fills the width or more gets one space
// in front of it, so adjacent cells never run together.
std::string pad_left(std::string_view text, std::size_t width);

}  // namespace brq_analysis::output
