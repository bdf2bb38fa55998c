// Mode count by cumulative mass ratio or by frequency.
#include "brq_analysis/mass_damping/mode_selection.hpp"

#include <vector>

namespace brq_analysis::mass_damping {

// Returns the smallest mode count whose cumulative row reaches the target in every direction that
// is in range and has positive total mass. With no such direction it returns 0. If no row
// qualifies it returns all modes.
std::size_t select_modes_each_direction(const dynamics::ModalResult& modal, std::span<const std::size_t> directions,
                                        double target) {
  std::vector<std::size_t> relevant;
  for (std::size_t d : directions)
    if (d <= 5 && modal.total_mass[d] > 0.0) relevant.push_back(d);  // NaN total mass is skipped
  if (relevant.empty()) return 0;
  for (std::size_t k = 0; k < modal.cumulative_ratio.size(); ++k) {
    bool reached = true;
    for (std::size_t d : relevant) reached = reached && modal.cumulative_ratio[k][d] >= target;
    if (reached) return k + 1;
  }
  return modal.modes.size();
}

// Here one listed direction reaching the target is enough, and total mass is not checked.
std::size_t select_modes_by_ratio(const dynamics::ModalResult& modal, std::span<const std::size_t> directions,
                                  double target) {
  for (std::size_t k = 0; k < modal.cumulative_ratio.size(); ++k)
    for (std::size_t d : directions)
      if (d <= 5 && modal.cumulative_ratio[k][d] >= target) return k + 1;
  return modal.modes.size();
}

// Counts the leading modes with frequency ≤ f_max and stops at the first one above it, so a later,
// lower frequency is not counted.
std::size_t select_modes_by_frequency(const dynamics::ModalResult& modal, double f_max) {
  std::size_t count = 0;
  while (count < modal.modes.size() && f_max >= modal.modes[count].frequency) ++count;
  return count;
}

}  // namespace brq_analysis::mass_damping
