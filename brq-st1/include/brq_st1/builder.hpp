// The converter state that runs a deck command by command, and the deck record it hands to the
// script emitter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "brq_model/builder.hpp"
#include "brq_model/model.hpp"
#include "brq_st1/build_error.hpp"
#include "brq_st1/expr.hpp"
#include "brq_st1/limits.hpp"
#include "brq_st1/list.hpp"
#include "brq_st1/toks.hpp"
#include "brq_st1/variable_commands.hpp"

namespace brq_st1::builder {

enum class Signal : std::uint8_t { Normal = 0, Passer = 1, Briser = 2 };

// Which command the keyword-less rows continue.
enum class RowMode : std::uint8_t { Noeud = 0, Barre = 1, Appui = 2, Cara = 3, CaraPse = 4, Cons = 5, Exc = 6, None = 7 };

// An APPUI ... EL stiffness still collecting its terms over rows.
struct PendingEl {
  bool has_rot = false;
  double rot = 0.0;
  std::vector<brq_model::Id> nodes;
  std::vector<double> terms;
  std::size_t needed = 21;
  brq_model::Flags6 blocked{};
  bool diag = false;
};

// A deferred block being skipped to its FIN: the verb and the deck line that opened it.
struct SkippedBlock {
  std::string verb;
  std::size_t line = 0;
};

// The converted deck: the only input of the script emitter.
struct Deck {
  brq_model::Model model;
  std::optional<std::string> title;
  std::vector<std::string> notes;
};

class Builder {
 public:
  Builder(expr::Env env, bool lenient, bool option_line = false);

  // Runs the commands of `view`; PASSER and BRISER come back as signals.
  Signal exec(toks::Toks view);
  // One command, never holding a separator.
  void process(toks::Toks command);
  // The end-of-deck closing, in its fixed order.
  void close_deck();
  Deck take_deck() &&;

  // One numeric argument from `start`.
  Taken take_expr(toks::Toks tokens, std::size_t start) const;
  std::vector<double> read_all_exprs(toks::Toks tokens, std::size_t start) const;
  // A numeric list from `start`, its values charged to the work budget.
  list::Parsed take_list(toks::Toks tokens, std::size_t start);
  // Appends the note unless the same text is already recorded.
  void record_note(std::string text);
  double bar_length(brq_model::Id bar);
  // Charges `units` of interpretation work; fails once the budget is spent.
  void charge(std::uint64_t units);

  // Commands; each receives the tokens after its keyword, or a whole continuation row.
  void cmd_noeud(toks::Toks args);
  void cmd_barre(toks::Toks args);
  void cmd_gener(toks::Toks args);
  void cmd_option(toks::Toks args);
  void cmd_titre(toks::Toks args);
  void cmd_beta(toks::Toks args);
  void cmd_exc(toks::Toks args);
  void cmd_art(toks::Toks args);
  void cmd_appui(toks::Toks args);
  void appui_el_start(toks::Toks args, std::size_t after_el, std::vector<brq_model::Id> nodes,
                      brq_model::Flags6 blocked, std::optional<double> rot);
  void continue_el(toks::Toks row);

  // The 1-based line of the command being run, as the lexer numbered it.
  std::optional<std::size_t> line;
  bool lenient = false;
  bool skip_block = false;
  bool skip_drawing = false;
  RowMode row_mode = RowMode::None;
  brq_model::ModelBuilder model{brq_model::AnalysisOption::Spatiale};
  expr::Env env;
  std::optional<PendingEl> pending_el;
  std::optional<std::string> title;
  std::vector<std::string> notes;
  std::optional<SkippedBlock> open_skip;

  const Limits& limits() const { return env.limits(); }
  // The deck line shown in messages for a lexer line.
  std::size_t deck_line(std::size_t input_line) const;
  std::vector<std::int64_t> node_ids() const;
  std::vector<std::int64_t> bar_ids() const;
  // The values of a list; TOUT gives every node (or bar) id, charged to the work budget.
  std::vector<double> node_values(const list::NumList& list);
  std::vector<double> bar_values(const list::NumList& list);

 private:
  Signal run_faire(toks::Toks view, std::size_t at, std::size_t& next);
  Signal run_pour(toks::Toks view, std::size_t at, std::size_t& next);
  Signal run_si(toks::Toks view, std::size_t at, std::size_t& next);
  Signal run_block(toks::Toks body);
  // matching_close, remembered per BlockOpen: a loop pass does not rescan a block it skips.
  std::size_t close_of(toks::Toks view, std::size_t open);
  bool dispatch_keyword(toks::Toks command);
  bool take_deferred(std::string_view word);
  void dispatch_rows(toks::Toks command);
  void apply_el(const PendingEl& el);
  void cmd_dim(toks::Toks args);
  void assign(toks::Toks command, std::size_t eq);
  void array_assign(toks::Toks command, std::size_t close);
  void check_count(std::size_t count, std::string_view what) const;

  bool option_line_ = false;
  std::size_t depth_ = 0;
  std::uint64_t work_ = 0;
  std::unordered_map<const lexer::Token*, std::size_t> close_offset_;
  // Note hash -> positions in `notes`, so a repeat is found without a scan.
  std::unordered_multimap<std::size_t, std::size_t> note_at_;
};

// Index of the BlockClose matching the BlockOpen at `open`; "unbalanced" otherwise.
std::size_t matching_close(toks::Toks tokens, std::size_t end, std::size_t open);
// Index of the first BlockOpen at or after `start`; "expected a `<<` block" otherwise.
std::size_t find_block_open(toks::Toks tokens, std::size_t end, std::size_t start);
// The lower-case words that end NOEUD, BARRE and APPUI rows and the drawing skip.
bool ends_geometry_block(std::string_view lower_word);

bool is_deferred_verb(std::string_view lower_word);
bool is_deferred_block_verb(std::string_view lower_word);
std::string_view deferred_note(std::string_view lower_word);

// "dx".."rz" in any case -> 0..5.
std::optional<std::size_t> dof_index(std::string_view word);
// The support kind made from exactly 6 (diagonal) or 21 terms.
brq_model::SupportKind el_kind_from_terms(bool diag, std::span<const double> terms);

}  // namespace brq_st1::builder
