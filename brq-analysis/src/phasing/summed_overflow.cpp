// Finiteness of what a staging sum adds to, and the refusal that names the first value it took
// past the largest double.
#include "summed_overflow.hpp"

#include <optional>
#include <stdexcept>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/overflow_names.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"

namespace brq_analysis::phasing::detail {
namespace {

// The first value of `sum` that is not finite, as a refusal names it; none when all are.
std::optional<std::string> first_overflowed_value(const CaseResult& sum, const brq_model::Model& model) {
  constexpr std::size_t kDofs = 6;
  const std::optional<brq_analysis::detail::SummedPlace> at = brq_analysis::detail::first_non_finite(sum);
  if (!at) return std::nullopt;
  const std::size_t k = at->entry;
  const auto node_id = [&] { return k / kDofs < model.nodes.size() ? model.nodes[k / kDofs].id : 0; };
  using Vector = brq_analysis::detail::SummedPlace::Vector;
  switch (at->vector) {
    case Vector::Displacements:
      return brq_model::fmt("the displacement {} of node {} passes", brq_model::kDofWords[k % kDofs], node_id());
    case Vector::Reactions:
      return brq_model::fmt("the reaction {} at node {} passes", brq_assembly::force_word(k % kDofs), node_id());
    case Vector::Bars: break;
  }
  return brq_model::fmt("the {} of bar {} pass", brq_analysis::detail::member_words(at->member),
                        sum.bar_forces.bar_id(k));
}

}  // namespace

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
