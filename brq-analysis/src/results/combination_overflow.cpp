// Values of a combination that are not finite: summed again with scaled coefficients where the
// sum fits, named where it does not.
#include "results/combination_overflow.hpp"

#include <cmath>
#include <utility>

#include "brq_assembly/overflow_names.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"

namespace brq_analysis::detail {

namespace {

// The values of `run` that are not finite appended to `out`, `walked` values before it. Out of
// line: a finite sum never comes here, and the walk's visit stays small enough to inline.
[[gnu::noinline]] void note_non_finite(std::span<double> run, const SummedPlace& place, std::size_t walked,
                                       std::vector<NonFiniteValue>& out) {
  for (std::size_t j = 0; j < run.size(); ++j)
    if (!std::isfinite(run[j])) out.push_back({walked + j, &run[j], place.at(j)});
}

}  // namespace

std::vector<NonFiniteValue> non_finite_values(CaseResult& sum) {
  std::vector<NonFiniteValue> out;
  // Nearly every sum is finite: a pass that only reads tells so, without keeping places.
  if (!first_non_finite(std::as_const(sum))) return out;
  std::size_t walked = 0;  // values before the run
  visit_summed(sum, [&](std::span<double> run, const SummedPlace& place) {
    if (!all_finite(run)) [[unlikely]]
      note_non_finite(run, place, walked, out);
    walked += run.size();
    return true;
  });
  return out;
}

std::optional<SummedPlace> settle_non_finite(const std::vector<NonFiniteValue>& values, const CaseResult& scaled,
                                             const CoefficientScale& scale) {
  std::optional<SummedPlace> passed;
  std::size_t walked = 0;  // values before the run
  auto next = values.begin();
  visit_summed(scaled, [&](std::span<const double> run, const SummedPlace&) {
    for (; next != values.end() && next->walk_index < walked + run.size(); ++next) {
      const double v = run[next->walk_index - walked];
      // Not finite in the scaled sum: a source value is not; it stays as it is.
      if (!std::isfinite(v)) continue;
      *next->value = scale.up(v);
      if (!passed && !std::isfinite(*next->value)) passed = next->place;
    }
    walked += run.size();
    return next != values.end();
  });
  return passed;
}

namespace {

std::string node_text(std::size_t position, const NodePositions* node_positions) {
  if (node_positions != nullptr)
    for (const auto& [id, p] : *node_positions)
      if (p == position) return brq_model::fmt("node {}", id);
  return brq_model::fmt("the node at position {}", position);
}

}  // namespace

std::string overflowed_value_text(const SummedPlace& place, const CaseResult& sum,
                                  const NodePositions* node_positions) {
  constexpr std::size_t kDofs = 6;
  const std::size_t k = place.entry;
  switch (place.vector) {
    case SummedPlace::Vector::Displacements:
      return brq_model::fmt("the displacement {} of {} passes the largest finite number",
                            brq_model::kDofWords[k % kDofs], node_text(k / kDofs, node_positions));
    case SummedPlace::Vector::Reactions:
      return brq_model::fmt("the reaction {} at {} passes the largest finite number",
                            brq_assembly::force_word(k % kDofs), node_text(k / kDofs, node_positions));
    case SummedPlace::Vector::Bars: break;
  }
  const std::int64_t bar = sum.bar_forces.bar_id(k);
  const std::size_t c = place.component;
  const char* end = c < kDofs ? "origin" : "extremity";
  switch (place.member) {
    case SummedMember::EndForces:
      return brq_model::fmt("the end force {} at the {} of bar {} passes the largest finite number",
                            brq_assembly::force_word(c % kDofs), end, bar);
    case SummedMember::EndDisplacements:
      return brq_model::fmt("the end displacement {} at the {} of bar {} passes the largest finite number",
                            brq_model::kDofWords[c % kDofs], end, bar);
    default:
      return brq_model::fmt("the {} of bar {} pass the largest finite number", member_words(place.member), bar);
  }
}

}  // namespace brq_analysis::detail
