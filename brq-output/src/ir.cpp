// Source words and selector resolution.
#include "brq_output/ir.hpp"

#include <array>
#include <unordered_set>

namespace brq_output::ir {

std::string_view source_word(ResuSource source) {
  static constexpr std::array<std::string_view, 6> kWords{"CHARG", "COMB", "ENV", "SURCH", "ETAT", "PHASAGE"};
  return kWords[static_cast<std::size_t>(source)];
}

std::vector<std::int64_t> Selector::resolve(std::span<const std::int64_t> universe) const {
  if (all) return {universe.begin(), universe.end()};
  const std::unordered_set<std::int64_t> present(universe.begin(), universe.end());
  std::unordered_set<std::int64_t> kept;
  std::vector<std::int64_t> out;
  for (const auto id : ids)
    if (present.contains(id) && kept.insert(id).second) out.push_back(id);
  return out;
}

}  // namespace brq_output::ir
