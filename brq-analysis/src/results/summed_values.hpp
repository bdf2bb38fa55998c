// The values that sums of case results add up (displacements, reactions and each bar's end
// forces, end displacements and loads), walked in one order with the place of each, and the
// first of them that is not finite.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "brq_analysis/results/case_result.hpp"

namespace brq_analysis::detail {

// The summed members of a bar record, in walk order; None for a displacement or a reaction. Length
// and rigidities are copied from one record, never summed.
enum class SummedMember : std::uint8_t { None, EndForces, EndDisplacements, SpanLoads, CarriedLoads, Imposed };

// "end forces", "end displacements", "span loads", "loads between the ends", "imposed deformations".
std::string_view member_words(SummedMember member);

struct SummedPlace {
  enum class Vector : std::uint8_t { Displacements, Reactions, Bars };
  Vector vector = Vector::Displacements;
  std::size_t entry = 0;                     // the entry of u_full or reactions; the bar position
  SummedMember member = SummedMember::None;  // of a bar
  std::size_t component = 0;                 // of the end forces or end displacements, 0..11
};

template <typename Range, typename Visit>
bool visit_each(Range& values, Visit& visit) {
  for (auto& v : values) {
    if constexpr (std::is_floating_point_v<std::remove_cvref_t<decltype(v)>>) {
      if (!visit(v)) return false;
    } else if (!visit_each(v, visit)) {
      return false;
    }
  }
  return true;
}

// The forces or densities of a load between the ends, the strains or jumps of an imposed
// deformation; not where they act.
template <typename Item, typename Visit>
bool visit_item(Item& item, Visit& visit) {
  return std::visit(
      [&](auto& x) {
        using T = std::remove_cvref_t<decltype(x)>;
        if constexpr (std::is_same_v<T, BarPointLoad>) return visit_each(x.force, visit);
        else if constexpr (std::is_same_v<T, BarPatchLoad>) return visit_each(x.w1, visit) && visit_each(x.w2, visit);
        else if constexpr (std::is_same_v<T, BarCubicLoad>) return visit_each(x.density, visit);
        else if constexpr (std::is_same_v<T, BarImposedStrain>) return visit_each(x.strain, visit);
        else return visit_each(x.jump, visit);
      },
      item);
}

// The loads of a bar record or of a compact record's loading.
template <typename Loads, typename Visit>
bool visit_loads(Loads& loads, SummedPlace& at, Visit& visit) {
  auto value = [&](auto& v) { return visit(v, static_cast<const SummedPlace&>(at)); };
  at.member = SummedMember::SpanLoads;
  if (!visit_each(loads.span_load, value)) return false;
  at.member = SummedMember::CarriedLoads;
  for (auto& load : loads.local_loads)
    if (!visit_item(load, value)) return false;
  at.member = SummedMember::Imposed;
  for (auto& imposed : loads.imposed)
    if (!visit_item(imposed, value)) return false;
  return true;
}

template <typename Ends, typename Visit>
bool visit_ends(Ends& values, SummedMember member, SummedPlace& at, Visit& visit) {
  at.member = member;
  for (std::size_t k = 0; k < values.size(); ++k) {
    at.component = k;
    if (!visit(values[k], static_cast<const SummedPlace&>(at))) return false;
  }
  at.component = 0;
  return true;
}

// visit(value, place) over every summed value of one bar record; false once visit returns false.
template <typename Bar, typename Visit>
bool visit_bar(Bar& bar, SummedPlace& at, Visit& visit) {
  return visit_ends(bar.f_local, SummedMember::EndForces, at, visit) &&
         visit_ends(bar.d_local, SummedMember::EndDisplacements, at, visit) && visit_loads(bar, at, visit);
}

// visit(value, place) over every summed value of `c` (a CaseResult, const or not), in the order
// displacements, reactions, then bar by bar its members in SummedMember order; false once visit
// returns false. Records are read in their own form, none assembled; changing a value through a
// non-const case keeps the form (a placed one keeps its end displacements first).
template <typename Case, typename Visit>
bool visit_summed(Case& c, Visit&& visit) {
  constexpr bool kReading = std::is_const_v<Case>;
  SummedPlace at;
  for (auto [vector, values] : {std::pair{SummedPlace::Vector::Displacements, &c.u_full},
                                std::pair{SummedPlace::Vector::Reactions, &c.reactions}}) {
    at.vector = vector;
    for (at.entry = 0; at.entry < values->size(); ++at.entry)
      if (!visit((*values)[at.entry], static_cast<const SummedPlace&>(at))) return false;
  }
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
