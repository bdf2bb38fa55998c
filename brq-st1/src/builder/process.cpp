// Command dispatch: skips, pending entities, assignments, continuation rows, then the keyword
// tables of the two modes.
#include <algorithm>
#include <array>

#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using lexer::Kind;

namespace {

// An identifier from this list ends NOEUD, BARRE and APPUI rows and ends a skipped drawing;
// entries must be lower case.
constexpr std::array<std::string_view, 49> kGeometryWords{
    "si",     "ec",     "fin",     "art",     "exc",      "get",      "dim",      "env",        "mat",
    "feu",    "beta",   "cara",    "cons",    "conv",     "exec",     "resu",     "etat",       "pour",
    "prec",   "dess",   "titre",   "noeud",   "barre",    "appui",    "gener",    "charg",      "faire",
    "sinon",  "etude",  "surch",   "cable",   "masse",    "acier",    "option",   "ecrire",     "passer",
    "briser", "sortie", "lister",  "contrg",  "activer",  "phasage",  "tablier",  "section",    "materiau",
    "armature", "incendie", "desactiver", "exposition"};

bool starts_with_word(toks::Toks command, std::string_view lower) {
  return !command.empty() && command[0].is_word(lower);
}

// Commands that read results, write output, set variables or add load cases: none changes the
// structure an analysis reads.
constexpr std::array<std::string_view, 16> kStructureReaders{"ec",   "ecrire", "get",     "conv",       "resu",   "exec",
                                                             "etat", "titre",  "dim",     "charg",      "sortie", "fin",
                                                             "env",  "activer", "phasage", "desactiver"};

// The command must hold at least one token; a non-identifier head counts as touching structure.
bool reads_structure_only(const toks::Toks& command) {
  if (!command[0].is(Kind::Ident)) return false;
  const auto word = lower_ascii(command[0].text());
  return std::find(kStructureReaders.begin(), kStructureReaders.end(), word) != kStructureReaders.end();
}

}  // namespace

// Expects a lower-cased word; an empty word never ends a block.
bool ends_geometry_block(std::string_view lower_word) {
  return !lower_word.empty() &&
         std::find(kGeometryWords.begin(), kGeometryWords.end(), lower_word) != kGeometryWords.end();
}

// The order of the checks below decides which pending state claims a command, and each branch sets
// structure_untouched_ before it returns.
void Builder::process(toks::Toks command) {
  // Routes that cannot touch the structure say so, unless something pending is flushed on the way.
  structure_untouched_ = true;
  // Every command, FIN included, is consumed while a block is skipped.
  if (skip_block) {
    if (starts_with_word(command, "fin")) {
      skip_block = false;
      open_skip.reset();
    }
    return;
  }
  // FIN ends the skipped drawing and is consumed, while a geometry keyword ends it and then runs
  // as a normal command.
  if (skip_drawing) {
    if (command.empty() || !command[0].is(Kind::Ident)) return;
    if (command[0].is_word("fin")) {
      skip_drawing = false;
      return;
    }
    if (!ends_geometry_block(lower_ascii(command[0].text()))) return;
    skip_drawing = false;
  }
  // A pending element takes every command, even an empty one, before the empty check.
  if (pending_el) {
    structure_untouched_ = false;
    continue_el(command);
    return;
  }
  if (command.empty()) return;
  // Taken before the pending CARA VAR is flushed, so a flush in this call still counts as touching
  // structure.
  const bool settled = !structure_pending() && row_mode == RowMode::None;
  structure_untouched_ = false;
  // OR, MI and EX lines add stations; any other command flushes the stations and then continues
  // through the dispatch below.
  if (pending_var) {
    const auto& head = command[0];
    if (head.is_word("or") || head.is_word("mi") || head.is_word("ex")) {
      cara_var_station(command);
      return;
    }
    flush_pending_var();
    // The stations are in the model now: the command that ends them may read an analysis.
    compare_structure();
  }
  // Term lines of a left-out case are taken before assignments, while its rows are taken only
  // after them, so an assignment still runs among those rows.
  if (left_out_case == LeftOutCase::Terms) {
    structure_untouched_ = settled;
    pass_left_out_case_line(command);
    return;
  }
  if (comb_case) {
    structure_untouched_ = settled;
    const auto at = *comb_case;
    process_comb_line(command);
    // Records the current deck line for each load the line added, for later error messages.
    place_loads(at);
    return;
  }
  // Of the definition blocks, only MATERIAU and SECTION write structure, and they leave it unsettled.
  structure_untouched_ = settled;
  if (route_open_block(command)) return;
  structure_untouched_ = false;
  // NAME = ... is a scalar or list assignment; NAME(...) = ... an array element assignment.
  if (command[0].is(Kind::Ident) && command.size() > 1) {
    if (command[1].is(Kind::Eq)) {
      structure_untouched_ = settled;
      assign(command, 1);
      return;
    }
    if (command[1].is(Kind::LParen)) {
      std::size_t depth = 0;
      // Depth is counted from the first parenthesis, so A(I,(J)) = 3 reaches depth 0 at the last
      // parenthesis and the following = selects array_assign; without = the command falls through.
      for (std::size_t k = 1; k < command.size(); ++k) {
        if (command[k].is(Kind::LParen)) {
          ++depth;
        } else if (command[k].is(Kind::RParen) && --depth == 0) {
          if (k + 1 < command.size() && command[k + 1].is(Kind::Eq)) {
            structure_untouched_ = settled;
            array_assign(command, k);
            return;
          }
          break;
        }
      }
    }
  }
  if (left_out_case == LeftOutCase::Rows) {
    structure_untouched_ = settled;
    pass_left_out_case_line(command);
    return;
  }
  if (current_case) {
    structure_untouched_ = settled;
    const auto at = *current_case;
    process_charg_line(command);
    place_loads(at);
    return;
  }
  if (open_resu) {
    structure_untouched_ = settled;
    process_resu_line(command);
    return;
  }
  if (row_mode != RowMode::None) {
    dispatch_rows(command);
    return;
  }
  // Only a keyword from kStructureReaders, with nothing pending, leaves the structure untouched.
  structure_untouched_ = settled && reads_structure_only(command);
  if (!dispatch_keyword(command)) throw BuildError::unknown_command(command[0].text());
}

void Builder::assign(toks::Toks command, std::size_t eq) {
  const auto name = command[0].text();
  const auto rhs = command.from(eq + 1);
  // Only a TOUT on the right needs the node ids.
  bool tout = false;
  // Node ids are gathered only when some token on the right is TOUT.
  for (std::size_t k = 0; k < rhs.size() && !tout; ++k) tout = rhs[k].is_word("tout");
  const auto ids = tout ? node_ids() : std::vector<std::int64_t>{};
  cmd_assign(env, name, rhs, ids);
  // A list assignment charges its length against the interpretation budget.
  if (const auto* values = env.list(name)) charge(values->size());
}

void Builder::array_assign(toks::Toks command, std::size_t close) {
  // The tokens between the outer parentheses are the indices, and the tokens after = are the
  // value.
  cmd_array_assign(env, command[0].text(), command.slice(2, close), command.from(close + 2));
}

void Builder::cmd_dim(toks::Toks args) {
  builder::cmd_dim(env, args);
  // Each identifier followed by a parenthesis is a declared array, charged by its size.
  for (std::size_t k = 0; k + 1 < args.size(); ++k)
    if (args[k].is(Kind::Ident) && args[k + 1].is(Kind::LParen))
      if (const auto* array = env.array(args[k].text())) charge(array->size());
}

void Builder::dispatch_rows(toks::Toks command) {
  const auto& head = command[0];
  // A number always continues the rows; an identifier continues them as the current mode allows;
  // any other token ends them.
  bool row = head.is(Kind::Number);
  if (head.is(Kind::Ident)) {
    switch (row_mode) {
      case RowMode::Noeud:
      case RowMode::Barre:
      case RowMode::Appui:
        row = !ends_geometry_block(lower_ascii(head.text()));
        break;
      case RowMode::Exc:
      case RowMode::Cons:
        row = head.is_word("tout") || env.list(head.text()) != nullptr;
        break;
      case RowMode::Cara:
        row = head.is_word("tout") || is_cara_prop_keyword(lower_ascii(head.text())) || env.list(head.text()) != nullptr;
        break;
      case RowMode::CaraPse:
        row = is_cara_pse_keyword(lower_ascii(head.text()));
        break;
      default:
        break;
    }
  }
  if (row) {
    switch (row_mode) {
      case RowMode::Noeud: cmd_noeud(command); return;
      case RowMode::Barre: cmd_barre(command); return;
      case RowMode::Appui: cmd_appui(command); return;
      case RowMode::Exc: cmd_exc(command); return;
      case RowMode::Cara: cmd_cara(command); return;
      case RowMode::CaraPse: cara_pse(command); return;
      case RowMode::Cons: cmd_cons(command); return;
      default: break;
    }
  }
  // The rows end here. A CARA group they leave pending enters the model now, before the command
  // that ends them, which may read an analysis.
  const bool pending = pending_cara || pending_cara_pse;
  flush_pending_cara_pse();
  flush_pending_cara_plain();
  if (pending) compare_structure();
  row_mode = RowMode::None;
  // A FIN that ends the rows is consumed; any other ending command is dispatched as a keyword.
  if (head.is_word("fin")) return;
  if (!dispatch_keyword(command)) throw BuildError::unknown_command(head.text());
}

bool Builder::dispatch_keyword(toks::Toks command) {
  const auto& head = command[0];
  if (!head.is(Kind::Ident))
    throw BuildError::malformed("?", "command must start with a keyword, got " + lexer::diag_opt(&head));
  const std::string word = lower_ascii(head.text());
  const auto args = command.from(1);
  // In lenient mode, lenient block words and deferred words take priority over the table below.
  if (lenient && (dispatch_lenient_block(word, args) || take_deferred(word))) return true;
  if (word == "ec" || word == "ecrire") cmd_ecrire(args);
  else if (word == "art") cmd_art(args);
  else if (word == "exc") { row_mode = RowMode::Exc; cmd_exc(args); }
  else if (word == "dim") cmd_dim(args);
  else if (word == "get") cmd_get(args);
  else if (word == "fin" && lenient) {}
  else if (word == "env" && lenient) cmd_env_open(args);
  else if (word == "beta") cmd_beta(args);
  else if (word == "conv") cmd_conv(args);
  else if (word == "resu") cmd_resu(args);
  else if (word == "exec") cmd_exec(args);
  else if (word == "etat") cmd_etat(args);
  else if (word == "titre") cmd_titre(args);
  else if (word == "noeud") { row_mode = RowMode::Noeud; cmd_noeud(args); }
  else if (word == "barre") { row_mode = RowMode::Barre; cmd_barre(args); }
  else if (word == "appui") {
    // Only a bare APPUI enters row mode; APPUI with arguments is a single command.
    if (args.empty()) row_mode = RowMode::Appui;
    cmd_appui(args);
  }
  else if (word == "cara") {
    // CARA PSE starts PSE rows, CARA VAR starts none because its stations arrive as OR/MI/EX
    // lines, and any other CARA starts plain rows.
    row_mode = args.get(0) && args[0].is_word("pse") ? RowMode::CaraPse
               : args.get(0) && args[0].is_word("var") ? RowMode::None
                                                       : RowMode::Cara;
    cmd_cara(args);
  }
  else if (word == "cons") { row_mode = RowMode::Cons; cmd_cons(args); }
  else if (word == "charg") cmd_charg(args);
  else if (word == "gener") cmd_gener(args);
  else if (word == "option") cmd_option(args);
  else if (word == "activer") cmd_activer(args, true);
  else if (word == "desactiver") cmd_activer(args, false);
  else if (word == "phasage") cmd_phasage();
  else return false;
  return true;
}

}  // namespace brq_st1::builder
