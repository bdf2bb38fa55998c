// Lenient RESU blocks, recorded as views for the script's result prints, and SORTIE names.
#include <algorithm>
#include <initializer_list>

#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using brq_output::ir::ItemKind;
using brq_output::ir::ResuItem;
using lexer::Kind;

namespace {

constexpr std::string_view kResuItemNote =
    "RESU item not lowered -- an ETAT/PHASAGE/CABLE result table (prestress / phasing snapshot output) is not "
    "emitted by the converter; read the PHASAGE etat prints, or the tendon/loss helpers for per-cable forces.";

// A number after the item word starts its list; so does a minus sign right before one (a negative
// id, which then selects only what it names).
bool selector_follows(toks::Toks line, std::size_t at) {
  const auto* first = line.get(at);
  if (first && first->is(Kind::Number)) return true;
  const auto* next = line.get(at + 1);
  return first && first->is(Kind::Minus) && next && next->is(Kind::Number);
}

// The APPUI and BARRE flags named anywhere after the item word.
void read_view_flags(ResuItem& item, toks::Toks line, std::size_t from) {
  for (std::size_t k = from; k < line.size(); ++k) {
    if (!line[k].is(Kind::Ident)) continue;
    const auto word = lower_ascii(line[k].text());
    if (item.kind == ItemKind::Appui && word == "loc") item.loc = true;
    if (item.kind != ItemKind::Barre) continue;
    if (word == "depla") item.bar.depla = true;
    else if (word == "contr") item.bar.contr = true;
    else if (word == "press") item.bar.press = true;
    else if (word == "contrg") item.bar.contrg = true;
  }
}

}  // namespace

SourcePrefix Builder::parse_resu_source_prefix(toks::Toks tokens) {
  const auto* head = tokens.get(0);
  if (!head || !head->is(Kind::Ident)) return {};
  const auto source = brq_output::ir::source_of_word(lower_ascii(head->text()));
  if (!source) return {};
  const auto parsed = take_list(tokens, 1);
  if (parsed.list.all || parsed.list.values.empty()) return {};
  const expr::Num number = parsed.list.values.front();
  if (!id_in_range(number, source_id_kind(*source), "resu")) return SourcePrefix{std::nullopt, parsed.consumed, true};
  return SourcePrefix{std::pair{*source, rounded_id(number)}, parsed.consumed};
}

void Builder::cmd_resu_conv(toks::Toks args) {
  const auto prefix = parse_resu_source_prefix(args);
  open_resu_view = ResuView{prefix.source, {}};
  open_resu_view_line = deck_line(line.value_or(1));
  resu_view_left_out = prefix.left_out;
}

void Builder::process_resu_conv_line(toks::Toks line) {
  if (!line.empty() && line[0].is_word("fin")) {
    close_resu_view();
    return;
  }
  if (resu_view_left_out) return;
  try {
    const auto prefix = parse_resu_source_prefix(line);
    if (prefix.left_out) return;
    if (prefix.source) open_resu_view->source = prefix.source;
    const auto* head = line.get(prefix.used);
    if (!head || !head->is(Kind::Ident)) return;
    const auto word = lower_ascii(head->text());
    const auto kind = brq_output::ir::item_of_word(word);
    if (!kind) return;
    auto list = brq_output::ir::Selector::every();
    if (selector_follows(line, prefix.used + 1)) {
      const auto parsed = take_list(line, prefix.used + 1);
      if (!keep_resu_view_item(word, *kind, parsed.list)) return;
      list = selector(parsed.list);
    }
    ResuItem item{*kind, std::move(list)};
    read_view_flags(item, line, prefix.used + 1);
    open_resu_view->items.push_back(std::move(item));
  } catch (const BuildError& e) {
    // An interval that rounds leaves the line out with a note of its own.
    const bool unreadable = e.kind() == BuildError::Kind::List || e.kind() == BuildError::Kind::Expr;
    if (!unreadable || e.list_kind() == list::ListError::Kind::RangeRounds) throw;
    record_note(std::string(kResuItemNote));
  }
}

void Builder::close_resu_view() {
  if (!open_resu_view) return;
  if (resu_view_left_out) {
    open_resu_view.reset();
    resu_view_left_out = false;
    return;
  }
  const auto& view = *open_resu_view;
  const auto shows = [&view](std::initializer_list<ItemKind> kinds) {
    return std::any_of(view.items.begin(), view.items.end(),
                       [kinds](const ResuItem& i) { return std::find(kinds.begin(), kinds.end(), i.kind) != kinds.end(); });
  };
  // The script prints each item from its own analysis of the model as it stands at the end of the
  // deck; the deck reads the last analysis of the item's kind before the view (the static results
  // of the last EXEC CHARG or the selected phase, the modes of the last modal analysis of any
  // verb), or, with none, the model as it stands here.
  const auto line_of_view = open_resu_view_line;
  if (shows({ItemKind::Noeud, ItemKind::Appui, ItemKind::Barre}) && view.source &&
      view.source->first == brq_output::ir::ResuSource::Charg)
    script_print(selected_source(), line_of_view);
  if (shows({ItemKind::Mode})) script_print(sources.modal, line_of_view);
  if (shows({ItemKind::Spectre})) {
    // Handles number the analyses in deck order: the later of the last SPECTRE DIR and REPONSE.
    auto spectral = sources.spectral;
    if (!sources.reponses.empty()) spectral = std::max(spectral.value_or(0), sources.reponses.back());
    script_print(spectral, line_of_view);
  }
  if (shows({ItemKind::Flambement})) script_print(sources.flambement, line_of_view);
  if (shows({ItemKind::Historique})) script_print(sources.historique, line_of_view);
  close_into(open_resu_view, resu_views);
}

void Builder::cmd_sortie_conv(toks::Toks args) {
  const auto* name = args.get(0);
  sortie_names.push_back(name && name->is(Kind::QuotedString) ? std::string(name->text()) : std::string());
}

}  // namespace brq_st1::builder
