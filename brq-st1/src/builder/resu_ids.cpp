// RESU source numbers, and RESU list ids below 0 or past the 64-bit range. A deck may number nodes and bars from below 0
// (NOEUD -1), so such an id selects like any other when it names a node (NOEUD, APPUI) or a bar
// (BARRE) of the model. Cables, modes, spectral responses, buckling factors and histories are
// numbered from 0 or 1, so their items show no negative id. An id past the 64-bit range would
// saturate onto the largest id. An id that names nothing the item can show is refused on its
// line (strict) or leaves its item out with a note (lenient): a selector must not silently turn
// into something else.
#include <algorithm>
#include <unordered_set>

#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using brq_output::ir::ItemKind;

namespace {

enum class NegativeResuIds { Nodes, Bars, None };

NegativeResuIds negative_resu_ids(ItemKind kind) {
  switch (kind) {
    case ItemKind::Noeud:
    case ItemKind::Appui: return NegativeResuIds::Nodes;
    case ItemKind::Barre: return NegativeResuIds::Bars;
    default: return NegativeResuIds::None;
  }
}

std::string unnamed_resu_id(std::string_view upper_word, NegativeResuIds ids, double value) {
  switch (ids) {
    case NegativeResuIds::Nodes: return brq_model::fmt("{} {} names no node of the model", upper_word, value);
    case NegativeResuIds::Bars: return brq_model::fmt("{} {} names no bar of the model", upper_word, value);
    default: return brq_model::fmt("{} {} names no id (a {} id is never negative)", upper_word, value, upper_word);
  }
}

std::string resu_item_left_out(std::size_t deck_line, std::string_view why) {
  return brq_model::fmt("line {}: RESU {} -- the item is left out", deck_line, why);
}

IdKind item_id_kind(ItemKind kind) {
  switch (kind) {
    case ItemKind::Noeud:
    case ItemKind::Appui: return IdKind::Node;
    case ItemKind::Barre: return IdKind::Bar;
    case ItemKind::Cable: return IdKind::Cable;
    default: return IdKind::ItemId;
  }
}

// The first value of an item whose id lies past the 64-bit range, as a refusal.
std::optional<std::string> outside_range(std::string_view upper_word, ItemKind kind, const list::NumList& list) {
  for (const auto& v : list.values)
    if (!names_one_id(v)) return brq_model::fmt("{} {}", upper_word, not_one_id(v, item_id_kind(kind)));
  return std::nullopt;
}

}  // namespace

IdKind source_id_kind(brq_output::ir::ResuSource source) {
  using brq_output::ir::ResuSource;
  switch (source) {
    case ResuSource::Charg:
    case ResuSource::Comb: return IdKind::LoadCase;
    case ResuSource::Env: return IdKind::Envelope;
    case ResuSource::Surch: return IdKind::Traffic;
    case ResuSource::Etat: return IdKind::Phase;
    case ResuSource::Phasage: return IdKind::Phasage;
  }
  return IdKind::ItemId;
}

std::optional<std::string> Builder::refused_resu_id(std::string_view item_word, ItemKind kind,
                                                    const list::NumList& list) {
  if (list.all) return std::nullopt;
  const auto ids = negative_resu_ids(kind);
  if (auto why = outside_range(upper_ascii(item_word), kind, list)) return why;
  for (const auto& v : list.values) {
    const auto id = rounded_id(v);
    if (id >= 0) continue;
    const bool named = ids == NegativeResuIds::Nodes ? model.find_node(id) != nullptr
                                                     : ids == NegativeResuIds::Bars && model.find_bar(id) != nullptr;
    if (!named) return unnamed_resu_id(upper_ascii(item_word), ids, v.value);
  }
  return std::nullopt;
}

bool Builder::keep_resu_view_item(std::string_view item_word, ItemKind kind, const list::NumList& list) {
  if (list.all) return true;
  const auto ids = negative_resu_ids(kind);
  const auto word = upper_ascii(item_word);
  if (const auto why = outside_range(word, kind, list)) {
    record_note(resu_item_left_out(deck_line(line.value_or(0)), *why));
    return false;
  }
  std::vector<double> negatives;
  for (const auto& v : list.values)
    if (rounded_id(v) < 0) negatives.push_back(v.value);
  if (negatives.empty()) return true;
  if (ids == NegativeResuIds::None) {
    record_note(resu_item_left_out(deck_line(line.value_or(0)), unnamed_resu_id(word, ids, negatives.front())));
    return false;
  }
  // The view is the next one closed: one is open at a time and each is closed in turn.
  pending_resu_ids_.push_back({resu_views.size(), open_resu_view->items.size(), line.value_or(0), word,
                               ids == NegativeResuIds::Bars, std::move(negatives)});
  return true;
}

void Builder::check_resu_view_ids() {
  if (pending_resu_ids_.empty()) return;
  std::unordered_set<brq_model::Id> nodes, bars;
  for (const auto& n : model.model.nodes) {
    interrupt_poll_.tick();
    nodes.insert(n.id);
  }
  for (const auto& b : model.model.bars) {
    interrupt_poll_.tick();
    bars.insert(b.id);
  }
  // (view, item) of each item left out, in increasing order as the items were recorded.
  std::vector<std::pair<std::size_t, std::size_t>> left_out;
  for (const auto& pending : pending_resu_ids_) {
    const auto& named = pending.bars ? bars : nodes;
    const auto it = std::find_if(pending.negatives.begin(), pending.negatives.end(),
                                 [&](double v) { return !named.contains(rounded_id(v)); });
    if (it == pending.negatives.end()) continue;
    const auto ids = pending.bars ? NegativeResuIds::Bars : NegativeResuIds::Nodes;
    record_note(resu_item_left_out(deck_line(pending.line), unnamed_resu_id(pending.word, ids, *it)));
    left_out.emplace_back(pending.view, pending.item);
  }
  pending_resu_ids_.clear();
  for (std::size_t at = 0; at < left_out.size();) {
    const auto view = left_out[at].first;
    if (view >= resu_views.size()) break;
    auto& items = resu_views[view].items;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (at < left_out.size() && left_out[at] == std::pair{view, k}) {
        ++at;
        continue;
      }
      if (kept != k) items[kept] = std::move(items[k]);
      ++kept;
    }
    items.resize(kept);
    while (at < left_out.size() && left_out[at].first == view) ++at;
  }
}

}  // namespace brq_st1::builder
