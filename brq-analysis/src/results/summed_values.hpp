// The values that sums of case results add up (displacements, reactions and each bar's end
// forces, end displacements and loads), walked in one order with the place of each, and the
// first of them that is not finite.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "brq_analysis/results/case_result.hpp"
#include "results/all_finite.hpp"

namespace brq_analysis::detail {

// The summed members of a bar record, in walk order; None for a displacement or a reaction. Length
// and rigidities are copied from one record, never summed.
enum class SummedMember : std::uint8_t { None, EndForces, EndDisplacements, SpanLoads, CarriedLoads, Imposed };

// "end forces", "end displacements", "span loads", "loads between the ends", "imposed deformations".
std::string_view member_words(SummedMember member);

// Where a run of summed values starts; the value at offset j of the run is entry + j of a
// displacement or reaction run, component + j of an end-force or end-displacement run, and lies
// within the member of any other run.
struct SummedPlace {
  enum class Vector : std::uint8_t { Displacements, Reactions, Bars };
  Vector vector = Vector::Displacements;
  std::size_t entry = 0;                     // the entry of u_full or reactions; the bar position
  SummedMember member = SummedMember::None;  // of a bar
  std::size_t component = 0;                 // of the end forces or end displacements, 0..11

  // The place of the value at offset j of the run that starts here.
  SummedPlace at(std::size_t j) const {
    SummedPlace out = *this;
    if (vector != Vector::Bars) out.entry += j;
    else if (member == SummedMember::EndForces || member == SummedMember::EndDisplacements) out.component += j;
    return out;
  }
};

// visit(run, place) over the rows of an array of values or of arrays of them.
template <typename Rows, typename Visit>
bool visit_rows(Rows& rows, const SummedPlace& place, Visit& visit) {
  using Row = std::remove_reference_t<decltype(rows[0])>;
  if constexpr (std::is_floating_point_v<std::remove_cv_t<Row>>) {
    return visit(std::span<Row>(rows.data(), rows.size()), place);
  } else {
    for (auto& row : rows)
      if (!visit_rows(row, place, visit)) return false;
    return true;
  }
}

// The forces or densities of a load between the ends, the strains or jumps of an imposed
// deformation; not where they act.
template <typename Item, typename Visit>
bool visit_item(Item& item, const SummedPlace& place, Visit& visit) {
  return std::visit(
      [&](auto& x) {
        using T = std::remove_cvref_t<decltype(x)>;
        if constexpr (std::is_same_v<T, BarPointLoad>) return visit_rows(x.force, place, visit);
        else if constexpr (std::is_same_v<T, BarPatchLoad>)
          return visit_rows(x.w1, place, visit) && visit_rows(x.w2, place, visit);
        else if constexpr (std::is_same_v<T, BarCubicLoad>) return visit_rows(x.density, place, visit);
        else if constexpr (std::is_same_v<T, BarImposedStrain>) return visit_rows(x.strain, place, visit);
        else return visit_rows(x.jump, place, visit);
      },
      item);
}

// The loads of a bar record or of a compact record's loading.
template <typename Loads, typename Visit>
bool visit_loads(Loads& loads, SummedPlace place, Visit& visit) {
  place.member = SummedMember::SpanLoads;
  if (!visit_rows(loads.span_load, place, visit)) return false;
  place.member = SummedMember::CarriedLoads;
  for (auto& load : loads.local_loads)
    if (!visit_item(load, place, visit)) return false;
  place.member = SummedMember::Imposed;
  for (auto& imposed : loads.imposed)
    if (!visit_item(imposed, place, visit)) return false;
  return true;
}

template <typename Ends, typename Visit>
bool visit_ends(Ends& values, SummedMember member, SummedPlace place, Visit& visit) {
  place.member = member;
  return visit_rows(values, place, visit);
}

// visit(run, place) over the runs of summed values of one bar record (place.entry its position);
// false once visit returns false.
template <typename Bar, typename Visit>
bool visit_bar(Bar& bar, const SummedPlace& place, Visit& visit) {
  return visit_ends(bar.f_local, SummedMember::EndForces, place, visit) &&
         visit_ends(bar.d_local, SummedMember::EndDisplacements, place, visit) && visit_loads(bar, place, visit);
}

// visit(run, place) over the runs (std::span of double, const for a const case) of every summed
// value of `c`, in the order displacements, reactions, then bar by bar its members in
// SummedMember order; false once visit returns false. Records are read in their own form, none
// assembled; changing a value through a non-const case keeps the form (a placed one keeps its end
// displacements first).
template <typename Case, typename Visit>
bool visit_summed(Case& c, Visit&& visit) {
  constexpr bool kReading = std::is_const_v<Case>;
  SummedPlace at;
  at.vector = SummedPlace::Vector::Displacements;
  if (!visit_rows(c.u_full, at, visit)) return false;
  at.vector = SummedPlace::Vector::Reactions;
  if (!visit_rows(c.reactions, at, visit)) return false;
  at.vector = SummedPlace::Vector::Bars;
  auto& records = c.bar_forces;
  // Records that read their end displacements from the displacements keep them first, so that
  // every value changed through the walk stays where it is.
  if constexpr (!kReading)
    if (records.placed() && !records.empty()) records.edit_d_local(0);
  if (!records.compact()) {
    for (at.entry = 0; at.entry < records.size(); ++at.entry) {
      if constexpr (kReading) {
        if (!visit_bar(*records.stored(at.entry), at, visit)) return false;
      } else if (!visit_bar(records[at.entry], at, visit)) {
        return false;
      }
    }
    return true;
  }
  auto& loading = [&]() -> auto& {
    if constexpr (kReading) return records.loading();
    else return records.edit_loading();
  }();
  std::size_t next = 0;  // loading is by ascending position
  for (at.entry = 0; at.entry < records.size(); ++at.entry) {
    if constexpr (kReading) {
      const std::array<double, 12> d_local = records.d_local(at.entry);
      if (!visit_ends(records.f_local(at.entry), SummedMember::EndForces, at, visit) ||
          !visit_ends(d_local, SummedMember::EndDisplacements, at, visit))
        return false;
    } else if (!visit_ends(records.edit_f_local(at.entry), SummedMember::EndForces, at, visit) ||
               !visit_ends(records.edit_d_local(at.entry), SummedMember::EndDisplacements, at, visit)) {
      return false;
    }
    while (next < loading.size() && loading[next].position < at.entry) ++next;
    if (next < loading.size() && loading[next].position == at.entry && !visit_loads(loading[next], at, visit))
      return false;
  }
  return true;
}

// The first summed member of `bar` that holds a value that is not finite; None when all are.
SummedMember first_overflowed_member(const BarForces& bar);

// The place of the first summed value of `c` that is not finite; none when all are.
std::optional<SummedPlace> first_non_finite(const CaseResult& c);

}  // namespace brq_analysis::detail
