// Strict RESU blocks, evaluated and printed at their FIN, and CONV, the sign of N in those tables.
#include "brq_model/number_text.hpp"
#include "brq_output/dynamic.hpp"
#include "brq_output/evaluator.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using brq_output::ir::ItemKind;
using brq_output::ir::ResuItem;
using brq_output::ir::ResuSource;
using lexer::Kind;

namespace {

constexpr std::string_view kHistoriqueRefusal =
    "RESU HISTORIQUE (direct time integration) has no accelerogram input syntax yet (EXEC HISTORIQUE is rejected); "
    "refusing to accept an item that can never render";

// Null for a missing token or one that is not an identifier.
const lexer::Token* name_at(toks::Toks tokens, std::size_t k) {
  const auto* t = tokens.get(k);
  return t && t->is(Kind::Ident) ? t : nullptr;
}

bool has(const brq_output::ir::ResuBlock& block, ItemKind kind) {
  return std::any_of(block.items.begin(), block.items.end(), [kind](const ResuItem& i) { return i.kind == kind; });
}

// Whether a MODE or FLAMBEMENT line of `block` prints its analysis, of `count` modes or factors:
// it asks for every one (TOUT) or lists one the analysis has; a line listing none of them prints
// an empty table.
bool prints(const brq_output::ir::ResuBlock& block, ItemKind kind, std::size_t count) {
  // Numbers are 1-based: with count 3, only 1, 2 and 3 are held, so 0 and 4 are not.
  const auto held = [count](std::int64_t k) { return k >= 1 && static_cast<std::uint64_t>(k) <= count; };
  return std::any_of(block.items.begin(), block.items.end(), [&](const ResuItem& i) {
    return i.kind == kind && (i.selector.all || !i.selector.listed(held).empty());
  });
}

// The kept analyses the MODE, SPECTRE and FLAMBEMENT lines of `block` read.
void read_analysis_items(Builder& b, const brq_output::ir::ResuBlock& block) {
  constexpr auto kept = AnalysisWatch::Reader::Kept;
  // The modal read is recorded only when a MODE item exists and a modal result is present.
  if (has(block, ItemKind::Mode) && b.modal_result) {
    const bool printed = prints(block, ItemKind::Mode, b.modal_result->modes.size());
    b.read_analysis(b.sources.modal, kept, printed);
    // A later modal verb (DYNAM, MASSE, SPECTRE DIR) of the structure the last EXEC MODE analysed
    // has its modes: the table shows that EXEC's results too.
    if (b.sources.mode && b.sources.mode != b.sources.modal && !b.analyses.analysis(*b.sources.mode).changed_on)
      b.read_analysis(b.sources.mode, kept, printed);
  }
  if (has(block, ItemKind::Spectre) && b.spectral_response) b.read_analysis(b.sources.spectral, kept);
  if (has(block, ItemKind::Flambement) && b.buckling_factors)
    b.read_analysis(b.sources.buckling, kept, prints(block, ItemKind::Flambement, b.buckling_factors->size()));
}

}  // namespace

brq_output::ir::Selector Builder::selector(const list::NumList& list) const {
  // TOUT maps to every(); otherwise each listed value is rounded to an id.
  if (list.all) return brq_output::ir::Selector::every();
  std::vector<std::int64_t> ids;
  ids.reserve(list.values.size());
  for (const auto& v : list.values) ids.push_back(rounded_id(v));
  return brq_output::ir::Selector::list(std::move(ids));
}

// Reads a source word and an id expression; an out-of-range id leaves no block open.
void Builder::cmd_resu(toks::Toks args) {
  const auto* head = name_at(args, 0);
  if (!head) throw BuildError::malformed("resu", "expected a source keyword");
  const auto word = lower_ascii(head->text());
  const auto id = take_expr(args, 1);
  // Every source word but SURCH, which has no strict results.
  const auto source = brq_output::ir::source_of_word(word);
  if (!source || *source == ResuSource::Surch) throw BuildError::malformed("resu", word);
  if (!id_in_range(id, source_id_kind(*source), "resu")) return;
  open_resu = brq_output::ir::ResuBlock{*source, rounded_id(id), {}};
}

// FIN renders the open block; HISTORIQUE and unknown words stop the build; other words add one
// item with its selector.
void Builder::process_resu_line(toks::Toks line) {
  const auto* head = name_at(line, 0);
  if (!head) throw BuildError::malformed("resu", lexer::diag_opt(line.get(0)));
  const auto word = lower_ascii(head->text());
  if (word == "fin") {
    finish_resu();
    return;
  }
  if (word == "historique") throw BuildError::malformed("resu historique", kHistoriqueRefusal);
  const auto kind = brq_output::ir::item_of_word(word);
  if (!kind) throw BuildError::malformed("resu", word);
  const bool appui = kind == ItemKind::Appui, barre = kind == ItemKind::Barre;
  const auto parsed = take_list(line, 1);
  if (const auto why = refused_resu_id(word, *kind, parsed.list)) throw BuildError::malformed("resu", *why);
  ResuItem item{*kind, selector(parsed.list)};
  // Options are read only for APPUI and BARRE items: APPUI accepts LOC alone, while BARRE ignores
  // unknown words and non-identifiers.
  for (std::size_t k = parsed.consumed; k < line.size() && (appui || barre); ++k) {
    if (appui) {
      if (!line[k].is_word("loc"))
        throw BuildError::malformed("resu appui", "unexpected token " + lexer::diag(line[k]) + " (expected LOC)");
      item.loc = true;
    } else if (line[k].is(Kind::Ident)) {
      const auto flag = lower_ascii(line[k].text());
      if (flag == "depla") item.bar.depla = true;
      else if (flag == "contr") item.bar.contr = true;
      else if (flag == "press") item.bar.press = true;
      else if (flag == "contrg") item.bar.contrg = true;
    }
  }
  open_resu->items.push_back(std::move(item));
}

void Builder::finish_resu() {
  if (!open_resu) return;
  // The block is taken out before evaluation, so an error below leaves no RESU open.
  const auto block = std::move(*open_resu);
  open_resu.reset();
  const auto* results = selected_results();
  // At least one result of any kind must exist; static items additionally need a static result.
  if (!results && !modal_result && !spectral_response && !buckling_factors)
    throw BuildError::malformed("resu", "no EXEC before RESU");
  std::vector<brq_output::render::Table> tables;
  if (std::any_of(block.items.begin(), block.items.end(), [](const ResuItem& i) { return i.is_static(); })) {
    if (!results)
      throw BuildError::malformed("resu",
                                  "RESU has static items (NOEUD/APPUI/BARRE/CABLE) but no static solve ran (EXEC CHARG)");
    read_analysis(selected_source(), AnalysisWatch::Reader::Kept);
    tables = brq_output::evaluator::eval_resu_static(block, model, *results, conv);
  }
  read_analysis_items(*this, block);
  for (auto& table : brq_output::dynamic::eval_resu_dynamic(block, modal_result ? &*modal_result : nullptr,
                                                            spectral_response ? &*spectral_response : nullptr,
                                                            buckling_factors ? &*buckling_factors : nullptr))
    tables.push_back(std::move(table));
  // Printed rows are interpretation work: a loop of RESU blocks stays within the budget.
  for (const auto& table : tables) charge(table.rows.size() + 1);
  // All tables are checked before any is printed, so a failing block writes nothing to the output.
  for (const auto& table : tables)
    if (const auto cell = brq_output::render::non_finite_cell(table))
      throw BuildError::malformed("resu", brq_model::fmt("{}: {} passes the largest double (or is 0/0): the deck's "
                                                         "forces and section properties drive it past",
                                                         table.title, *cell));
  for (const auto& table : tables) {
    output += table.render();
    output += '\n';
  }
}

// Takes exactly CONV EFFORT TRAC or CONV EFFORT COMP; conv becomes true only for COMP.
void Builder::cmd_conv(toks::Toks args) {
  if (!args.get(0) || !args[0].is_word("effort"))
    throw BuildError::malformed("conv", "expected EFFORT, got " + lexer::diag_opt(args.get(0)));
  const auto* sign = args.get(1);
  if (!sign || !(sign->is_word("trac") || sign->is_word("comp")))
    throw BuildError::malformed("conv", "expected TRAC or COMP after CONV EFFORT, got " + lexer::diag_opt(sign));
  if (args.get(2))
    throw BuildError::malformed("conv", "unexpected trailing tokens after CONV EFFORT: " + lexer::diag_opt(args.get(2)));
  conv = sign->is_word("comp");
}

// The phase source is used only when its index is within phase_results; otherwise, or when the
// selected static result is absent, there is none.
const brq_analysis::StaticResults* Builder::selected_results() const {
  if (result_source.kind == ResultSource::Kind::Static && static_results) return &*static_results;
  if (result_source.kind == ResultSource::Kind::Phase && result_source.phase < phase_results.size())
    return &phase_results[result_source.phase];
  return nullptr;
}

}  // namespace brq_st1::builder
