// Source words and selector resolution.
#include "brq_output/ir.hpp"

#include <array>
#include <unordered_set>

namespace brq_output::ir {

namespace {

constexpr std::array<std::string_view, 6> kSourceWords{"charg", "comb", "env", "surch", "etat", "phasage"};
constexpr std::array<std::string_view, 8> kItemWords{"noeud", "appui", "barre", "cable",
                                                     "mode", "spectre", "historique", "flambement"};

// Position of `word` in `words`, by tag.
template <typename Tag, std::size_t N>
std::optional<Tag> tag_of(const std::array<std::string_view, N>& words, std::string_view word) {
  for (std::size_t k = 0; k < N; ++k)
    if (words[k] == word) return static_cast<Tag>(k);
  return std::nullopt;
}

}  // namespace

std::string_view source_word(ResuSource source) {
  static constexpr std::array<std::string_view, 6> kWords{"CHARG", "COMB", "ENV", "SURCH", "ETAT", "PHASAGE"};
  return kWords[static_cast<std::size_t>(source)];
}

std::optional<ResuSource> source_of_word(std::string_view lower_word) {
  return tag_of<ResuSource>(kSourceWords, lower_word);
}

std::optional<ItemKind> item_of_word(std::string_view lower_word) { return tag_of<ItemKind>(kItemWords, lower_word); }

std::vector<std::int64_t> Selector::resolve(std::span<const std::int64_t> universe) const {
  if (all) return {universe.begin(), universe.end()};
  const std::unordered_set<std::int64_t> present(universe.begin(), universe.end());
  return listed([&](std::int64_t id) { return present.contains(id); });
}

std::vector<std::int64_t> Selector::listed(const std::function<bool(std::int64_t)>& holds) const {
  std::unordered_set<std::int64_t> kept;
  std::vector<std::int64_t> out;
  for (const auto id : ids)
    if (holds(id) && kept.insert(id).second) out.push_back(id);
  return out;
}

}  // namespace brq_output::ir
