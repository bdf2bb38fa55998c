// The converter state: construction, the argument readers, the work budget, notes and the deck
// record handed to the emitter.
#include <algorithm>
#include <functional>

#include "brq_model/number_text.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

// Both constructor flags are fixed for the builder's life: lenient decides whether staging and
// other strict-only commands solve or only note, and option_line_ drives the line shift in
// deck_line.
Builder::Builder(expr::Env env_in, bool lenient_in, bool option_line)
    : lenient(lenient_in), env(std::move(env_in)), option_line_(option_line) {}

std::size_t Builder::deck_line(std::size_t input_line) const {
  return option_line_ ? std::max<std::size_t>(input_line, 2) - 1 : input_line;
}

Taken Builder::take_expr(toks::Toks tokens, std::size_t start) const { return builder::take_expr(env, tokens, start); }

std::vector<double> Builder::read_all_exprs(toks::Toks tokens, std::size_t start) const {
  return builder::read_all_exprs(env, tokens, start);
}

list::Parsed Builder::take_list(toks::Toks tokens, std::size_t start) {
  try {
    auto parsed = list::parse_list(tokens.from(start), env);
    // parse_list counts tokens from the slice it was given, so adding start turns consumed back
    // into an index into the caller's tokens, where the next clause is read.
    parsed.consumed += start;
    charge(parsed.list.values.size());
    return parsed;
  } catch (const list::ListError& e) {
    throw BuildError(e);
  }
}

void Builder::charge(std::uint64_t units) {
  interrupt_poll_.tick();
  const auto budget = limits().work_budget;
  // budget - min(work_, budget) is the remaining allowance without unsigned wrap-around; with
  // budget 100, work 95 and 10 units asked, 10 > 5 throws, and pinning work_ at budget makes every
  // later charge fail too.
  if (units > budget - std::min(work_, budget)) {
    work_ = budget;
    throw BuildError::malformed(
        "control", brq_model::fmt("the deck exceeds {} interpreter steps (a runaway loop or list)", budget));
  }
  work_ += units;
}

void Builder::check_count(std::size_t count, std::string_view what) const {
  // Callers pass the count before they add the record, so a count already at max_records refuses
  // the next one and a collection never grows past max_records.
  if (count >= limits().max_records)
    throw BuildError::malformed("model", brq_model::fmt("more than {} {}", limits().max_records, what));
}

void Builder::record_note(std::string text) {
  // Notes are kept once each in first-seen order: note_at_ maps a text's hash to its index in
  // notes, and texts are compared too, so two texts with the same hash are both kept.
  const std::size_t hash = std::hash<std::string>{}(text);
  const auto [first, last] = note_at_.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (notes[it->second] == text) return;
  note_at_.emplace(hash, notes.size());
  notes.push_back(std::move(text));
}

std::vector<std::int64_t> Builder::node_ids() const {
  std::vector<std::int64_t> ids;
  ids.reserve(model.model.nodes.size());
  for (const auto& n : model.model.nodes) ids.push_back(n.id);
  return ids;
}

std::vector<std::int64_t> Builder::bar_ids() const {
  std::vector<std::int64_t> ids;
  ids.reserve(model.model.bars.size());
  for (const auto& b : model.model.bars) ids.push_back(b.id);
  return ids;
}

std::vector<expr::Num> Builder::node_values(const list::NumList& list) {
  // An explicit list is returned as written; only the all-form costs one unit per node and expands
  // to every node id in model order.
  if (!list.all) return list.values;
  charge(model.model.nodes.size());
  return list.resolve(node_ids());
}

std::vector<expr::Num> Builder::bar_values(const list::NumList& list) {
  if (!list.all) return list.values;
  charge(model.model.bars.size());
  return list.resolve(bar_ids());
}

// Callable only on an rvalue builder: model, title, notes and the Definitions base are moved out,
// and the active sets, being ordered sets, arrive as vectors sorted by ascending id.
Deck Builder::take_deck() && {
  Deck deck;
  deck.model = std::move(model.model);
  deck.title = std::move(title);
  deck.notes = std::move(notes);
  deck.active_bars.assign(active_bars.begin(), active_bars.end());
  deck.active_supports.assign(active_supports.begin(), active_supports.end());
  static_cast<Definitions&>(deck) = std::move(static_cast<Definitions&>(*this));
  // The note index holds positions into notes, which has just been moved away, so it is emptied
  // with it.
  note_at_.clear();
  return deck;
}

}  // namespace brq_st1::builder
