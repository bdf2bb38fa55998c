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

namespace {

// visit(run, place) that records the place of the first value that is not finite and stops there.
class FirstNonFinite {
 public:
  bool operator()(std::span<const double> run, const SummedPlace& place) {
    if (all_finite(run)) [[likely]]
      return true;
    note(run, place);
    return false;
  }
  const std::optional<SummedPlace>& found() const { return found_; }

 private:
  // Out of line, so that the walk's visit of a finite run stays small enough to inline.
  [[gnu::noinline]] void note(std::span<const double> run, const SummedPlace& place) {
    for (std::size_t j = 0; j < run.size(); ++j)
      if (!std::isfinite(run[j])) {
        found_ = place.at(j);
        return;
      }
  }

  std::optional<SummedPlace> found_;
};

}  // namespace

SummedMember first_overflowed_member(const BarForces& bar) {
  FirstNonFinite first;
  visit_bar(bar, SummedPlace{}, first);
  return first.found() ? first.found()->member : SummedMember::None;
}

std::optional<SummedPlace> first_non_finite(const CaseResult& c) {
  FirstNonFinite first;
  visit_summed(c, first);
  return first.found();
}

}  // namespace brq_analysis::detail
