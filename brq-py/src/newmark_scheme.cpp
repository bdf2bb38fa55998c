// The scheme words of the direct and modal time integrations and the integrator words of the
// temporal wind response.
#include <charconv>
#include <optional>
#include <string_view>

#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/errors.hpp"

namespace brasquel {

namespace {

using brq_analysis::dynamics::NewmarkParams;

// The plain Newmark schemes of a lowercased word, absent for any other word.
std::optional<NewmarkParams> plain_newmark(const std::string& word) {
  if (word == "average" || word == "average_acceleration") return NewmarkParams{0.5, 0.25, 0.0};
  if (word == "linear" || word == "linear_acceleration") return NewmarkParams{0.5, 1.0 / 6.0, 0.0};
  return std::nullopt;
}

NewmarkParams hht(double alpha) {
  require_hht_alpha(alpha);
  return {(1.0 - 2.0 * alpha) * 0.5, (1.0 - alpha) * (1.0 - alpha) * 0.25, alpha};
}

// The whole text as a standard floating-point number with at most one sign; from_chars refuses a
// "+" sign, so one is dropped first.
double hht_alpha_text(std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  double alpha = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), alpha);
  const bool two_signs = digits.size() < text.size() && digits.starts_with('-');
  if (digits.empty() || two_signs || error != std::errc() || end != digits.data() + digits.size())
    throw TextError(brq_model::fmt("bad hht alpha '{}'", text));
  return alpha;
}

}  // namespace

void require_hht_alpha(double alpha) {
  if (!(alpha >= -1.0 / 3.0 && alpha <= 0.0)) {
    throw TextError(brq_model::fmt("hht alpha {} must lie in [-1/3, 0]", alpha));
  }
}

brq_analysis::dynamics::NewmarkParams newmark_scheme(const std::string& scheme, double alpha) {
  const std::string word = brq_model::ascii_lower(scheme);
  if (const auto plain = plain_newmark(word)) return *plain;
  if (word == "hht") return hht(alpha);
  throw TextError(brq_model::fmt("unknown scheme '{}'", word));
}

brq_analysis::dynamics::NewmarkParams integrator_word(const std::string& integrator) {
  const std::string word = brq_model::ascii_lower(integrator);
  if (const auto plain = plain_newmark(word)) return *plain;
  constexpr std::string_view prefix = "hht:";
  if (word.starts_with(prefix)) return hht(hht_alpha_text(std::string_view(word).substr(prefix.size())));
  throw TextError(brq_model::fmt("unknown integrator '{}' (use 'average', 'linear' or 'hht:<alpha>')", word));
}

}  // namespace brasquel
