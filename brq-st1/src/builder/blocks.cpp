// The lenient definition blocks: which open block takes a command, and the keywords that open them.
#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

// At most one open block takes the line, tried in this fixed order, so if several flags are set
// the first listed wins. False tells the caller that no block is open.
bool Builder::route_open_block(toks::Toks command) {
  if (open_spectre) process_spectre_line(command);
  else if (open_response) process_resp_line(command);
  else if (open_damping) process_amort_line(command);
  else if (open_accelerogram) process_accel_line(command);
  else if (open_resu_view) process_resu_conv_line(command);
  else if (open_env) process_env_line(command);
  else if (open_materiau) process_materiau_line(command);
  else if (open_prec) process_prec_line(command);
  else if (open_cable) process_cable_line(command);
  else if (open_phasage) process_phasage_line(command);
  else if (open_exposition) process_exposition_line(command);
  else if (open_section) process_section_line(command);
  else if (open_acier) process_acier_line(command);
  else if (open_armature) process_armature_line(command);
  else if (open_feu) process_feu_line(command);
  else if (open_incendie) process_incendie_line(command);
  else if (open_tablier) process_tablier_line(command);
  else return false;
  return true;
}

// Maps the opening keyword to its opener; both spellings of accelerogram are accepted. PHASAGE
// opens a block only with arguments, and otherwise false is returned. TABLIER's opener gets no
// arguments.
bool Builder::dispatch_lenient_block(std::string_view word, toks::Toks args) {
  if (word == "feu") cmd_feu_open(args);
  else if (word == "resu") cmd_resu_conv(args);
  else if (word == "sortie") cmd_sortie_conv(args);
  else if (word == "acier") cmd_acier_open(args);
  else if (word == "spectre") cmd_spectre(args);
  else if (word == "section") cmd_section_open(args);
  else if (word == "armature") cmd_armature_open(args);
  else if (word == "incendie") cmd_incendie_open(args);
  else if (word == "exposition") cmd_exposition_open(args);
  else if (word == "accelerogram" || word == "accelerogramme") cmd_accelerogram(args);
  else if (word == "amortissement") cmd_amortissement(args);
  else if (word == "materiau") cmd_materiau(args);
  else if (word == "prec") cmd_prec_open(args);
  else if (word == "cable") cmd_cable_open(args);
  else if (word == "tablier") cmd_tablier_open();
  else if (word == "phasage" && !args.empty()) cmd_phasage_block(args);
  else return false;
  return true;
}

// The post-increment tests the count before adding, so use.first is set only on the first match.
// For bars 7 and 9 using section 4, count is 2 and first is 7.
BarUse bars_using(const brq_model::Model& model, brq_model::Id brq_model::Bar::*field, brq_model::Id id) {
  BarUse use;
  for (const auto& bar : model.bars)
    if (bar.*field == id && use.count++ == 0) use.first = bar.id;
  return use;
}

// Notes only when some bar uses n. The pattern receives n, the bar count and the first bar's id.
void Builder::note_taken_over(brq_model::Id brq_model::Bar::*field, brq_model::Id n, std::string_view pattern) {
  const auto use = bars_using(model.model, field, n);
  if (use.count > 0) record_note(brq_model::fmt(pattern, n, use.count, use.first));
}

// The first token must be an identifier and is returned lowercased. Otherwise the message quotes
// the token, or its absence on an empty line.
std::string block_line_word(toks::Toks line, std::string_view context) {
  if (line.empty() || !line[0].is(Kind::Ident))
    throw BuildError::malformed(context, "unexpected " + lexer::diag_opt(line.get(0)));
  return lower_ascii(line[0].text());
}

// A number expression, then an optional quoted name directly after it. Any tokens after that are
// not checked here.
std::pair<expr::Num, std::optional<std::string>> Builder::named_opener(toks::Toks args) const {
  const auto number = take_expr(args, 0);
  std::optional<std::string> name;
  if (const auto* t = args.get(number.end); t && t->is(Kind::QuotedString)) name = std::string(t->text());
  return {number, std::move(name)};
}

}  // namespace brq_st1::builder
