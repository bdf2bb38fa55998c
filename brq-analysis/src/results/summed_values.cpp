// The first summed value of a case result or bar record that is not finite.
#include "results/summed_values.hpp"

#include <cmath>

namespace brq_analysis::detail {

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

SummedMember first_overflowed_member(const BarForces& bar) {
  SummedPlace at;
  SummedMember found = SummedMember::None;
  auto finite = [&](double v, const SummedPlace& place) {
    if (std::isfinite(v)) return true;
    found = place.member;
    return false;
  };
  visit_bar(bar, at, finite);
  return found;
}

std::optional<SummedPlace> first_non_finite(const CaseResult& c) {
  std::optional<SummedPlace> found;
  visit_summed(c, [&](double v, const SummedPlace& place) {
    if (std::isfinite(v)) return true;
    found = place;
    return false;
  });
  return found;
}

}  // namespace brq_analysis::detail
