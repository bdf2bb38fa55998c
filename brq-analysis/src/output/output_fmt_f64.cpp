// Canonical number text of the presentation outputs.
#include "brq_analysis/output/fmt_f64.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace brq_analysis::output {

std::string fmt_f64(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "+inf" : "-inf";
  if (x == 0.0) x = 0.0;  // -0.0 prints as 0.0; a negative value that rounds to zero keeps its sign
  // The largest double has 309 integer digits; sign, point and six decimals fit in 320.
  std::array<char, 320> buf{};
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), x,
                                       std::chars_format::fixed, 6);
  std::string text(buf.data(), ec == std::errc{} ? end : buf.data());
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string pad_left(std::string_view text, std::size_t width) {
  const std::size_t fill = text.size() < width ? width - text.size() : 1;
  std::string out(fill, ' ');
  out += text;
  return out;
}

}  // namespace brq_analysis::output
