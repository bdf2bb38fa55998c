// Finiteness of what a staging sum adds to, and the refusal that names the first value it took
// past the largest double.
#include "summed_overflow.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>

#include "brq_analysis/analysis_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/overflow_names.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"

namespace brq_analysis::phasing::detail {
namespace {

bool all_finite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

template <typename Rows>
bool all_rows_finite(const Rows& rows) {
  return std::all_of(rows.begin(), rows.end(), [](const auto& row) { return all_finite(row); });
}

bool all_finite(const BarLocalLoad& load) {
  if (const auto* point = std::get_if<BarPointLoad>(&load)) return all_finite(point->force);
  if (const auto* patch = std::get_if<BarPatchLoad>(&load)) return all_finite(patch->w1) && all_finite(patch->w2);
  return all_rows_finite(std::get<BarCubicLoad>(load).density);
}

bool all_finite(const BarImposed& imposed) {
  if (const auto* strain = std::get_if<BarImposedStrain>(&imposed)) return all_rows_finite(strain->strain);
  return all_finite(std::get<BarDislocation>(imposed).jump);
}

template <typename Item>
bool all_items_finite(const std::vector<Item>& items) {
  return std::all_of(items.begin(), items.end(), [](const Item& item) { return all_finite(item); });
}

std::size_t first_non_finite(std::span<const double> values) {
  return static_cast<std::size_t>(
      std::find_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }) - values.begin());
}

std::string_view member_words(SummedMember member) {
  switch (member) {
    case SummedMember::EndForces: return "end forces";
    case SummedMember::EndDisplacements: return "end displacements";
    case SummedMember::SpanLoads: return "span loads";
    case SummedMember::CarriedLoads: return "loads between the ends";
    case SummedMember::Imposed: return "imposed deformations";
    case SummedMember::None: break;
  }
  return "values";
}

// The first value of `sum` that is not finite, as a refusal names it; none when all are.
std::optional<std::string> first_overflowed_value(const CaseResult& sum, const brq_model::Model& model) {
  constexpr std::size_t kDofs = 6;
  const auto node_id = [&](std::size_t k) { return k / kDofs < model.nodes.size() ? model.nodes[k / kDofs].id : 0; };
  if (const std::size_t k = first_non_finite(sum.u_full); k < sum.u_full.size())
    return brq_model::fmt("the displacement {} of node {} passes", brq_model::kDofWords[k % kDofs], node_id(k));
  if (const std::size_t k = first_non_finite(sum.reactions); k < sum.reactions.size())
    return brq_model::fmt("the reaction {} at node {} passes", brq_assembly::force_word(k % kDofs), node_id(k));
  for (const BarForces& bar : sum.bar_forces) {
    if (const SummedMember member = first_overflowed_member(bar); member != SummedMember::None)
      return brq_model::fmt("the {} of bar {} pass", member_words(member), bar.bar);
  }
  return std::nullopt;
}

}  // namespace

SummedMember first_overflowed_member(const BarForces& bar) {
  if (!all_finite(bar.f_local)) return SummedMember::EndForces;
  if (!all_finite(bar.d_local)) return SummedMember::EndDisplacements;
  if (!all_rows_finite(bar.span_load)) return SummedMember::SpanLoads;
  if (!all_items_finite(bar.local_loads)) return SummedMember::CarriedLoads;
  if (!all_items_finite(bar.imposed)) return SummedMember::Imposed;
  return SummedMember::None;
}

void require_finite_sum(const CaseResult& sum, const brq_model::Model& model, std::string_view increment,
                        std::string_view onto) {
  if (const std::optional<std::string> what = first_overflowed_value(sum, model)) {
    throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::overflow(
        brq_model::fmt("{}: summed onto {}, {} the largest finite number", increment, onto, *what))));
  }
}

void refuse_overflowed_sum(const CaseResult& sum, const brq_model::Model& model, std::string_view increment,
                           std::string_view onto) {
  require_finite_sum(sum, model, increment, onto);
  throw std::logic_error("phasing: an overflowed sum holds no value past the largest double");
}

}  // namespace brq_analysis::phasing::detail
