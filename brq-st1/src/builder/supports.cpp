// APPUI: rigid supports, diagonal and full elastic supports, and the EL terms continued over rows.
#include <array>

#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"
#include "brq_st1/saturate.hpp"

namespace brq_st1::builder {

using brq_model::Id;
using lexer::Kind;

namespace {

// Written position (1-based, row by row) of each stored term (column by column).
constexpr std::array<std::size_t, 21> kColumnPacked{1, 2, 4, 7, 11, 16, 3, 5, 8, 12, 17, 6, 9, 13, 18, 10, 14, 19, 15, 20, 21};

// The context label in EL error messages tells the diagonal form from the full one.
std::string el_context(bool diag) { return diag ? "appui-el-di" : "appui-el"; }

// Support node ids are truncated, not rounded, unlike the rounded_id used for bars and phases.
std::vector<Id> truncated_ids(const std::vector<expr::Num>& values) {
  std::vector<Id> ids;
  ids.reserve(values.size());
  for (const auto& v : values) ids.push_back(truncated_id(v));
  return ids;
}

// These words are accepted in an APPUI command but have no effect; they are only gathered for the
// lenient-mode note.
bool skipped_word(const lexer::Token& t) {
  for (const auto* w : {"x", "y", "z", "a", "non", "pos", "neg", "pas"})
    if (t.is_word(w)) return true;
  return false;
}

// A skipped clause as the note shows it: a word as written, a number in message form.
std::string clause_text(const lexer::Token& t) {
  if (t.is(Kind::Ident)) return std::string(t.text());
  if (t.is(Kind::Number)) return brq_model::num(t.value());
  return lexer::diag(t);
}

}  // namespace

// The index found here is the position in kDofWords, compared case-insensitively, and is used
// directly as the slot in the blocked flags.
std::optional<std::size_t> dof_index(std::string_view word) {
  for (std::size_t k = 0; k < brq_model::kDofWords.size(); ++k)
    if (equals_lower_ascii(word, brq_model::kDofWords[k])) return k;
  return std::nullopt;
}

// EL DI takes the first six terms as the diagonal. A full EL is written row by row over the lower
// triangle but stored column by column: packed[6], the second diagonal term, takes written
// position 3, so it reads terms[2].
brq_model::SupportKind el_kind_from_terms(bool diag, std::span<const double> terms) {
  if (diag) {
    brq_model::SupportElasticDiag kind;
    for (std::size_t k = 0; k < 6; ++k) kind.stiffness[k] = terms[k];
    return kind;
  }
  brq_model::SupportElasticFull kind;
  for (std::size_t k = 0; k < 21; ++k) kind.packed[k] = terms[kColumnPacked[k] - 1];
  return kind;
}

// The leading list names the nodes; the clauses after it are read in order until EL, whose terms
// fill the rest of the line.
void Builder::cmd_appui(toks::Toks args) {
  if (args.empty()) return;
  const auto parsed = take_list(args, 0);
  brq_model::Flags6 blocked{};
  std::optional<double> rot;
  std::optional<list::NumList> noeud;
  std::vector<std::string> skipped;
  std::optional<std::size_t> el_at;
  for (std::size_t i = parsed.consumed; i < args.size() && !el_at;) {
    const auto& t = args[i];
    // A number or other non-word after the list is skipped and noted rather than rejected.
    if (!t.is(Kind::Ident)) {
      skipped.push_back(clause_text(t));
      ++i;
    } else if (const auto dof = dof_index(t.text())) {
      blocked[*dof] = true;
      ++i;
    } else if (t.is_word("rot")) {
      const auto taken = take_expr(args, i + 1);
      rot = taken.value;
      i = taken.end;
    } else if (t.is_word("noeud")) {
      // A NOEUD list replaces the leading list as the set of supported nodes; a second NOEUD
      // replaces the first.
      const auto list = take_list(args, i + 1);
      noeud = list.list;
      i = list.consumed;
    } else if (t.is_word("el")) {
      el_at = i + 1;
    } else if (t.is_word("decol")) {
      throw BuildError::malformed("appui",
                                  "DECOL (compression-only / uplift) supports are not wired through the CHARG/PHASAGE "
                                  "exec path yet; a DECOL clause must not be silently treated as rigid");
    } else if (skipped_word(t)) {
      skipped.push_back(clause_text(t));
      ++i;
    } else {
      throw BuildError::malformed("appui", brq_model::fmt("unknown clause / DOF keyword '{}'", t.text()));
    }
  }
  const auto& chosen = noeud ? *noeud : parsed.list;
  auto nodes = truncated_ids(node_id_values(chosen, "appui"));
  // Skipped clauses are noted only in lenient mode; in strict mode they are dropped with no note.
  if (lenient)
    for (const auto& clause : skipped)
      record_note(brq_model::fmt("APPUI clause {} not converted -- the support blocks only the DOF words given", clause));
  if (el_at) {
    appui_el_start(args, *el_at, std::move(nodes), blocked, rot);
    return;
  }
  for (const Id node : nodes) {
    // Only a node without a support counts against the limit; put_support on a node that already
    // has one replaces it, and support_lines keeps the latest command's line, or 0 when none is
    // set.
    if (!model.find_support(node)) check_count(model.model.supports.size(), "supports");
    model.put_support({node, blocked, brq_model::SupportRigid{}, rot});
    support_lines[node] = line.value_or(0);
  }
}

void Builder::appui_el_start(toks::Toks args, std::size_t after_el, std::vector<Id> nodes, brq_model::Flags6 blocked,
                             std::optional<double> rot) {
  PendingEl el;
  // DI right after EL selects 6 diagonal terms; otherwise 21 terms of the full lower triangle are
  // expected.
  el.diag = after_el < args.size() && args[after_el].is_word("di");
  if (el.diag) ++after_el;
  el.needed = el.diag ? 6 : 21;
  el.terms = read_all_exprs(args, after_el);
  if (el.terms.size() > el.needed)
    throw BuildError::malformed(
        el_context(el.diag),
        brq_model::fmt("EL{} expects {} terms (SPATIALE), got {} (PLANE/GRILL reduced EL sets are a follow-up)",
                       el.diag ? " DI" : "", el.needed, el.terms.size()));
  el.nodes = std::move(nodes);
  el.blocked = blocked;
  el.has_rot = rot.has_value();
  el.rot = rot.value_or(0.0);
  // Too few terms on this line leaves the support pending; continue_el gathers the rest from the
  // following rows before any node gets it.
  if (el.terms.size() < el.needed) {
    pending_el = std::move(el);
    return;
  }
  apply_el(el);
}

void Builder::continue_el(toks::Toks row) {
  const auto* head = row.get(0);
  // A continuation row must start like a value, with a number, a parenthesis or a sign; any other
  // row ends the command with an error before all terms are given.
  if (!head || !(head->is(Kind::Number) || head->is(Kind::LParen) || head->is(Kind::Plus) || head->is(Kind::Minus)))
    throw BuildError::malformed("appui-el",
                                "APPUI ... EL stiffness ended before all terms were given (the row-packed lower "
                                "triangle / diagonal must be completed before the next command)");
  const auto more = read_all_exprs(row, 0);
  auto& el = *pending_el;
  el.terms.insert(el.terms.end(), more.begin(), more.end());
  if (el.terms.size() > el.needed) {
    const auto context = el_context(el.diag);
    const auto message =
        brq_model::fmt("EL stiffness has too many terms: expected {}, got {}", el.needed, el.terms.size());
    // The pending support is dropped before throwing, so an overfull stiffness leaves no half-read
    // EL behind.
    pending_el.reset();
    throw BuildError::malformed(context, message);
  }
  if (el.terms.size() < el.needed) return;
  // el refers into pending_el, so it is moved out first; resetting first would destroy the terms
  // about to be applied.
  const PendingEl done = std::move(el);
  pending_el.reset();
  apply_el(done);
}

// All nodes of one command get the same stiffness, and the rotation is restored as absent unless
// ROT was given.
void Builder::apply_el(const PendingEl& el) {
  const auto kind = el_kind_from_terms(el.diag, el.terms);
  const std::optional<double> rot = el.has_rot ? std::optional<double>(el.rot) : std::nullopt;
  for (const Id node : el.nodes) {
    if (!model.find_support(node)) check_count(model.model.supports.size(), "supports");
    model.put_support({node, el.blocked, kind, rot});
    support_lines[node] = line.value_or(0);
  }
}

}  // namespace brq_st1::builder
