// Readers of bar-end and result-source words.
#include "brq_py/words.hpp"

#include <array>
#include <string>

#include "brq_model/number_text.hpp"

namespace brasquel {

namespace {

constexpr std::array<std::string_view, 7> kResultKindWords{
    "case", "comb", "env", "etat", "phasage", "spectre", "historique"};

}  // namespace

brq_analysis::BarEnd parse_end(std::string_view word) {
  using brq_analysis::BarEnd;
  const std::string lower = brq_model::ascii_lower(word);
  if (lower == "o" || lower == "or" || lower == "origin") return BarEnd::Origin;
  if (lower == "e" || lower == "ex" || lower == "extremity") return BarEnd::Extremity;
  throw brq_model::WordError(
      brq_model::fmt("end must be 'origin' or 'extremity' (got '{}')", lower));
}

brq_analysis::ResultRef parse_result_ref(std::string_view word, std::int64_t id) {
  const std::string lower = brq_model::ascii_lower(word);
  for (std::size_t i = 0; i < kResultKindWords.size(); ++i) {
    if (kResultKindWords[i] == lower) {
      return brq_analysis::ResultRef{static_cast<brq_analysis::ResultKind>(i), id};
    }
  }
  throw brq_model::WordError(brq_model::fmt(
      "unknown result-ref kind '{}' (case/comb/env/etat/phasage/spectre/historique)", lower));
}

}  // namespace brasquel
