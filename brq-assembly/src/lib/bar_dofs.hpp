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
  for (std::size_t i = 0; i < 12; ++i) {
    if (!eqs[i]) continue;
    for (std::size_t j = 0; j < 12; ++j) {
      if (!eqs[j]) continue;
      const double v = m[12 * i + j];
      if (v != 0.0) sink(*eqs[i], *eqs[j], v);
    }
  }
}

}  // namespace brq_assembly::detail
