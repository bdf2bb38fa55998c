// The request records of a RESU block: which results (source kind and id), and per line what to
// print for which ids.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brq_output::ir {

// Tag order is fixed: the script emitter and the lenient records rely on it.
enum class ResuSource : std::uint8_t { Charg = 0, Comb = 1, Env = 2, Surch = 3, Etat = 4, Phasage = 5 };

// "CHARG", "COMB", "ENV", "SURCH", "ETAT" or "PHASAGE".
std::string_view source_word(ResuSource source);
// The source a lower-case word names; none for any other word.
std::optional<ResuSource> source_of_word(std::string_view lower_word);

// The ids a line asks for: every id of the universe (TOUT), or the listed ids in written order.
struct Selector {
  bool all = true;
  std::vector<std::int64_t> ids;  // only for a list; repeats kept as written

  static Selector every() { return Selector{}; }
  static Selector list(std::vector<std::int64_t> ids) { return Selector{false, std::move(ids)}; }

  // All: the universe as given, repeats included. List: the listed ids that the universe holds,
  // each once, in first-listed order; the others are dropped silently.
  std::vector<std::int64_t> resolve(std::span<const std::int64_t> universe) const;
  // A list's part of that without the universe at hand: the listed ids `holds` says the universe
  // has, each once, in first-listed order.
  std::vector<std::int64_t> listed(const std::function<bool(std::int64_t)>& holds) const;

  friend bool operator==(const Selector&, const Selector&) = default;
};

// Tags 0 to 3 are the static items, 4 to 7 the analysis items.
enum class ItemKind : std::uint8_t {
  Noeud = 0, Appui = 1, Barre = 2, Cable = 3, Mode = 4, Spectre = 5, Historique = 6, Flambement = 7
};

// The tables a BARRE line asks for besides the end forces, which it always prints.
struct BarFlags {
  bool effort = true;
  bool depla = false;
  bool contr = false;
  bool contrg = false;
  bool press = false;
  friend bool operator==(const BarFlags&, const BarFlags&) = default;
};

// The item a lower-case line word names ("noeud" ... "flambement"); none for any other word.
std::optional<ItemKind> item_of_word(std::string_view lower_word);

// One line of a block. `loc` only for APPUI (reactions in the support frame), `bar` only for BARRE.
struct ResuItem {
  ItemKind kind = ItemKind::Noeud;
  Selector selector;
  bool loc = false;
  BarFlags bar;

  bool is_static() const { return static_cast<std::uint8_t>(kind) <= static_cast<std::uint8_t>(ItemKind::Cable); }
  friend bool operator==(const ResuItem&, const ResuItem&) = default;
};

// A strict block: the source it reads and its lines in order.
struct ResuBlock {
  ResuSource source = ResuSource::Charg;
  std::int64_t id = 0;
  std::vector<ResuItem> items;
  friend bool operator==(const ResuBlock&, const ResuBlock&) = default;
};

}  // namespace brq_output::ir
