// The 12 full indices of a bar (origin node's six, then the extremity node's) and their
// equation numbers.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_elements/matrix12.hpp"

namespace brq_assembly::detail {

inline std::array<std::size_t, 12> bar_full_indices(const BarKinematics& bar) {
  std::array<std::size_t, 12> full{};
  for (std::size_t k = 0; k < kDofsPerNode; ++k) {
    full[k] = kDofsPerNode * bar.node_or + k;
    full[kDofsPerNode + k] = kDofsPerNode * bar.node_ex + k;
  }
  return full;
}

inline std::array<std::optional<std::size_t>, 12> bar_equations(const BarKinematics& bar, const DofMap& dofs) {
  std::array<std::optional<std::size_t>, 12> eqs{};
  const auto full = bar_full_indices(bar);
  for (std::size_t k = 0; k < 12; ++k) eqs[k] = dofs.equation(full[k]);
  return eqs;
}

// Rows 0..11, columns 0..11 within a row: every free-free entry that is not exactly zero.
template <typename Sink>
void emit_element(const brq_elements::Mat12& m, const std::array<std::optional<std::size_t>, 12>& eqs,
                  Sink& sink) {
  std::array<std::size_t, 12> local{};
  std::array<std::size_t, 12> eq{};
  std::size_t free = 0;
  for (std::size_t k = 0; k < 12; ++k) {
    if (!eqs[k]) continue;
    local[free] = k;
    eq[free] = *eqs[k];
    ++free;
  }
  for (std::size_t a = 0; a < free; ++a) {
    const double* row = m.data() + 12 * local[a];
    for (std::size_t b = 0; b < free; ++b) {
      const double v = row[local[b]];
      if (v != 0.0) sink(eq[a], eq[b], v);
    }
  }
}

}  // namespace brq_assembly::detail
