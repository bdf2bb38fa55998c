// Typed envelope extremes that pass the largest double, named.
#include "envelope/envelope_overflow.hpp"

#include "brq_analysis/results/combination_overflow.hpp"
#include "brq_model/number_text.hpp"

#include <algorithm>
#include <cmath>

namespace brq_analysis::detail {

// Takes the largest magnitude of any cfmin or cfmax, together with the term count. Terms (0.9,
// 1.35) and (−2, 1) give 2 and 2. A spec with no terms gives 0 and 0.
CoefficientScale coefficient_scale(const EnvelopeSpec& spec) {
  double largest = 0.0;
  for (const EnvelopeSpec::Term& t : spec.terms) largest = std::max({largest, std::fabs(t.cfmin), std::fabs(t.cfmax)});
  return CoefficientScale(largest, spec.terms.size());
}

void refuse_point_overflow(const PointOverflow& overflow, const ComponentWords& words, std::size_t privileged,
                           const PointName& point) {
  // A set term gives the single-term wording. Otherwise the sum's side and the privileged
  // component's word are named.
  const std::string state =
      overflow.term ? brq_model::fmt("term {} scaled by its cfmin", *overflow.term)
                    : brq_model::fmt("the sum of the terms that {} {}", overflow.max_side ? "maximises" : "minimises",
                                     words[privileged]);
  // An empty bar_end marks a node. Otherwise the end word precedes the bar id.
  const std::string at = point.bar_end.empty() ? brq_model::fmt("node {}", point.id)
                                               : brq_model::fmt("the {} of bar {}", point.bar_end, point.id);
  // The component named is the one that overflowed, not necessarily the privileged one.
  throw CombinationOverflow(brq_model::fmt("the {} of {} at {} passes the largest finite number",
                                           words[overflow.component], state, at));
}

}  // namespace brq_analysis::detail
