// The converter state that runs a deck command by command, and the deck record it hands to the
// script emitter.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/dynamics/response_spectrum.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "brq_model/builder.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/model.hpp"
#include "brq_st1/analysis_watch.hpp"
#include "brq_st1/build_error.hpp"
#include "brq_st1/definitions.hpp"
#include "brq_st1/expr.hpp"
#include "brq_st1/interning.hpp"
#include "brq_st1/limits.hpp"
#include "brq_st1/list.hpp"
#include "brq_st1/resu_view.hpp"
#include "brq_st1/saturate.hpp"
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

// A CARA bar group whose properties later lines may still extend.
struct PendingCara {
  std::vector<expr::Num> bars;
  brq_model::Props props;
};

// An open CARA VAR block collecting its OR, MI and EX stations; `axis` is absent for VAR PARA.
struct PendingVar {
  std::optional<brq_model::Props> or_, mi, ex;
  std::vector<expr::Num> bars;
  std::optional<char> axis;
};

// One soil zone of a CARA PSE bed: moduli per unit length up to the far edge `xl`.
struct PendingZone {
  double kfx = 0.0, kfy = 0.0, kfz = 0.0, kmx = 0.0;
  std::optional<double> xl;
};

// A CARA PSE bed still collecting rows.
struct PendingCaraPse {
  std::vector<expr::Num> bars;
  brq_model::Props props;
  std::vector<PendingZone> zones;
  bool in_zones = false;
};

// The definitions the lenient blocks collect, in the converter state and then in the deck.
struct Definitions {
  std::vector<SpectrumDef> spectra;
  std::vector<ResponseDef> responses;
  std::vector<DampingDef> damping_sets;
  std::vector<Accelerogram> accelerograms;
  std::vector<ExpositionDef> fire_defs;
  std::vector<FireSectionDef> fire_sections;
  // (bar id, fire-section id) of CARA ... SECTION n rows naming a defined fire section.
  std::vector<std::pair<std::int64_t, std::int64_t>> fire_section_bars;
  std::vector<AcierDef> acier_defs;
  std::vector<ArmatureDef> armature_defs;
  std::vector<FeuDef> feu_defs;
  std::vector<IncendieDef> incendie_defs;
  std::vector<MaterialDef> material_defs;
  std::vector<PrecDef> prec_defs;
  std::vector<CableDef> cable_defs;
  std::vector<EnvDef> env_defs;
  std::optional<TablierDef> tablier;
  std::optional<FlambementRequest> flambement_request;
  std::optional<ModeRequest> mode_request;
  // ECRIRE lines, each ending in a line feed.
  std::string output;
  std::vector<std::int64_t> spectre_responses;
  std::optional<std::vector<std::int64_t>> historique_accels;
  // The deck lines of the EXEC commands the script's analysis sections stand for (the last EXEC
  // MODE, FLAMBEMENT and HISTORIQUE; per requested response, its EXEC SPECTRE REPONSE): a result
  // the deck's values drive past the largest double stops the script naming them.
  struct ExecLines {
    std::size_t mode = 0, flambement = 0, historique = 0;
    std::vector<std::size_t> responses;  // parallel to spectre_responses
    // The deck line that changes what the last EXEC MODE or FLAMBEMENT analysed, after a strict
    // table printed its results: the script, which builds the model as it stands at the end of
    // the deck, leaves that section out rather than print another model's values.
    std::optional<std::size_t> mode_changed_on, flambement_changed_on;
  } exec_lines;
  std::vector<ResuView> resu_views;
  // SORTIE names in command order; empty for a SORTIE without a quoted name.
  std::vector<std::string> sortie_names;
  std::vector<PhasageDef> phasage_defs;
};

// Which static results GET reads: none yet, the last EXEC CHARG, or a phase by position.
struct ResultSource {
  enum class Kind : std::uint8_t { None, Static, Phase };
  Kind kind = Kind::None;
  std::size_t phase = 0;
};

// The converted deck: the only input of the script emitter.
struct Deck : Definitions {
  brq_model::Model model;
  std::optional<std::string> title;
  std::vector<std::string> notes;
  // Strict ACTIVER / DESACTIVER, ascending.
  std::vector<std::int64_t> active_bars;
  std::vector<std::int64_t> active_supports;
};

// What a deck number names, as the id-range rule words it: a node, a bar, a load case (CHARG, COMB),
// a section, a material, an armature, a staging phase (ETAT) or PHASAGE block, an envelope, a
// traffic case (SURCH), a cable, a spectral response, an accelerogram, or the id of a RESU item
// that names none of those (a mode).
enum class IdKind : std::uint8_t {
  Node, Bar, LoadCase, Section, Material, Armature, Phase, Phasage, Envelope, Traffic, Cable, Response, Accelerogram,
  ItemId,
};

class Builder : public Definitions {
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
  // Charges `units` of interpretation work; fails once the budget is spent. A stop asked by the
  // host (Ctrl-C) ends the conversion here.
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

  // Sections (CARA, CARA VAR, CARA ... SECTION n) and soil beds (CARA PSE).
  void cmd_cara(toks::Toks args);
  void read_props_into(brq_model::Props& props, toks::Toks tokens, std::size_t start) const;
  // The completed properties' constant section, shared with an equal one; returns its id.
  brq_model::Id intern_section(brq_model::Props props);
  void flush_pending_cara_plain();
  void cara_var_station(toks::Toks line);
  void flush_pending_var();
  void cara_pse(toks::Toks args);
  void parse_cara_pse_kv(toks::Toks tokens, PendingCaraPse& entity);
  void flush_pending_cara_pse();
  // Materials.
  void cmd_cons(toks::Toks args);
  // Load cases: the header, the lines of an open case, the row readers.
  void cmd_charg(toks::Toks args);
  void process_charg_line(toks::Toks line);
  void charg_noeud(toks::Toks args);
  void charg_barre(toks::Toks args);
  void charg_appui(toks::Toks args);
  void charg_temp(toks::Toks args);
  void charg_poids(toks::Toks line);
  void charg_defor(toks::Toks args);
  void defor_uni(toks::Toks args, const std::vector<expr::Num>& bars);
  void defor_lin(toks::Toks args, const std::vector<expr::Num>& bars);
  void process_comb_line(toks::Toks line);

  // Lenient definition blocks: the opener receives the tokens after its keyword, the line
  // handler every command while the block is open.
  void cmd_spectre(toks::Toks args);
  void process_spectre_line(toks::Toks line);
  void finish_spectre();
  void process_resp_line(toks::Toks line);
  void finish_resp();
  void cmd_amortissement(toks::Toks args);
  void process_amort_line(toks::Toks line);
  double find_ksi(toks::Toks line);
  void cmd_accelerogram(toks::Toks args);
  void process_accel_line(toks::Toks line);
  void parse_integ_scheme(toks::Toks line);
  void finish_damping();
  void finish_accelerogram();
  void cmd_acier_open(toks::Toks args);
  void process_acier_line(toks::Toks line);
  void finish_acier();
  void cmd_armature_open(toks::Toks args);
  void process_armature_line(toks::Toks line);
  void finish_armature();
  void cmd_feu_open(toks::Toks args);
  void process_feu_line(toks::Toks line);
  void finish_feu();
  void cmd_incendie_open(toks::Toks args);
  void process_incendie_line(toks::Toks line);
  void finish_incendie();
  void cmd_exposition_open(toks::Toks args);
  void process_exposition_line(toks::Toks line);
  void scan_exposition_row(ExpositionAccum& block, toks::Toks tokens, std::size_t start) const;
  void finalize_exposition(ExpositionAccum block);
  void finish_exposition();
  void cmd_materiau(toks::Toks args);
  void process_materiau_line(toks::Toks line);
  void flush_materiau();
  void cmd_prec_open(toks::Toks args);
  void process_prec_line(toks::Toks line);
  void flush_prec();
  void cmd_cable_open(toks::Toks args);
  void process_cable_line(toks::Toks line);
  void finish_cable();
  // Cable numbers of a staging row: [CABLE|CABLES] list; TOUT is every cable closed so far.
  std::vector<std::int64_t> parse_cables_list(toks::Toks tokens);
  void cmd_tablier_open();
  void process_tablier_line(toks::Toks line);
  void finish_tablier();
  void cmd_env_open(toks::Toks args);
  void process_env_line(toks::Toks line);
  void finish_env();
  void cmd_section_open(toks::Toks args);
  void process_section_line(toks::Toks line);
  void finish_section();
  // Numbered lenient blocks. The opener starts the block's bookkeeping; a number or value the block
  // cannot use leaves it out (strict: refuses on the line being run, lenient: a note naming it); a
  // closing block joins its list only when kept, in place of a record with its number.
  void open_block(std::string_view context);
  void leave_out(std::string_view context, std::string_view message);
  // The rounded block number of an opener (`what` names the block), or of a reference to another
  // block made by `owner`; a number below 0 or beyond 64 bits leaves the block out.
  brq_model::Id block_number(std::string_view context, std::string_view what, const expr::Num& value);
  brq_model::Id block_reference(std::string_view context, std::string_view owner, std::string_view what,
                                const expr::Num& value);
  // A value `owner`'s `keyword` line gave: unless `ok`, the block is left out, the message saying
  // that the value "must be" `rule`.
  void require_value(std::string_view context, std::string_view owner, std::string_view keyword, double value, bool ok,
                     std::string_view rule);
  // The fire part of a SECTION block (its fire record), which a value only the fire analysis reads
  // leaves out while the model keeps the block's section.
  static constexpr std::string_view kFireSectionPart = "section fire";
  // The most a block count may be (bars of an ARMATURE layer, tensioning passes of a CABLE), and the
  // most rows a fire slab's mesh may have: script lines, staging events or thermal cells each.
  static constexpr std::int64_t kMostBlockCount = 1'000;
  static constexpr double kMostMeshRows = 10'000.0;
  // The lexer line of the closing block's opener, or nothing when the block is left out; forgets
  // its bookkeeping.
  std::optional<std::size_t> keep_block(std::string_view context);
  bool block_left_out(std::string_view context) const {
    const auto it = open_blocks_.find(context);
    return it != open_blocks_.end() && it->second.left_out;
  }
  template <typename Open, typename Record>
  void close_block(std::string_view context, std::optional<Open>& open, std::vector<Record>& list) {
    if (!open) return;
    Record record = [&]() -> Record {
      if constexpr (std::is_same_v<Open, Record>) return std::move(*open);
      else return std::move(open->def);
    }();
    open.reset();
    if (const auto opened = keep_block(context)) place_block(context, *opened, list, std::move(record));
  }
  // Appends the record of a block opened on `opened`. A block number defined twice: the later block
  // replaces the earlier, noted on its line (strict: refused there), so each number has one record
  // and the records stand in the order of their blocks.
  template <typename Record>
  void place_block(std::string_view context, std::size_t opened, std::vector<Record>& list, Record record) {
    const auto number = record_number(record);
    place_number(context, opened, list, number);
    block_index_[std::string(context)][number] = list.size();
    list.push_back(std::move(record));
  }
  // The same for a block that defines its number without a record of its own (a SECTION whose fire
  // part is left out): the earlier record goes, the number stays defined.
  template <typename Record>
  void place_number(std::string_view context, std::size_t opened, std::vector<Record>& list, std::int64_t number) {
    auto& index = block_index_[std::string(context)];
    if (index.count(number)) {
      redefined_block(context, opened, number);
      drop_block(context, list, number);
    }
    index[number] = kNoRecord;
  }
  // Whether a block of this kind has defined `number`.
  bool block_defined(std::string_view context, std::int64_t number) const {
    const auto it = block_index_.find(context);
    return it != block_index_.end() && it->second.count(number) > 0;
  }
  void redefined_block(std::string_view context, std::size_t opened, std::int64_t number);
  // Removes the record numbered `number` from a block kind's list, if it has one.
  template <typename Record>
  void drop_block(std::string_view context, std::vector<Record>& list, std::int64_t number) {
    auto& index = block_index_[std::string(context)];
    const auto it = index.find(number);
    if (it == index.end()) return;
    const std::size_t at = it->second;
    index.erase(it);
    if (at == kNoRecord) return;
    charge(list.size() - at);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t k = at; k < list.size(); ++k) index[record_number(list[k])] = k;
  }
  template <typename Record>
  static std::int64_t record_number(const Record& r) {
    if constexpr (requires { r.number; }) return r.number;
    else return r.id;
  }
  // Removes the model records numbered `n` (sections or materials); true when there was one.
  template <typename Record>
  bool remove_numbered(std::vector<Record>& records, brq_model::Id n) {
    // A number no record has costs one indexed lookup, not a pass over the records and a new index.
    const bool present = [&] {
      if constexpr (std::is_same_v<Record, brq_model::Material>) return model.find_material(n) != nullptr;
      else return model.find_section(n) != nullptr;
    }();
    if (!present) return false;
    const bool removed = std::erase_if(records, [n](const Record& r) { return r.id == n; }) > 0;
    // Positions shifted: the id and the equal-values indexes are rebuilt on their next lookup.
    model.reindex();
    section_at_.forget();
    material_at_.forget();
    return removed;
  }
  // The bars that now take a block's record in place of one that CARA or CONS numbered `n`, in a
  // note made from `pattern` (number, count, first bar); nothing when no bar uses it.
  void note_taken_over(brq_model::Id brq_model::Bar::*field, brq_model::Id n, std::string_view pattern);
  // `n ['name']`: the number from the first token, and a quoted name right after it.
  std::pair<expr::Num, std::optional<std::string>> named_opener(toks::Toks args) const;
  // The armature links of CARA ... SECTION n ARMA m, onto the first fire section n.
  void apply_armature_links();
  // Bars, supports and loads that name a node (or a bar) the deck never defines: strict fails on the
  // first by deck line, lenient drops each with a note naming its line.
  void check_references();
  // Every load of case `case_at` not yet placed is placed on the line being run.
  void place_loads(std::size_t case_at);

  // The 1-based line of the command being run, as the lexer numbered it.
  std::optional<std::size_t> line;
  // The lexer line that made each bar (by id), each support (by node) and each load (by case, then
  // load position), for the reference check at the end of the deck.
  std::unordered_map<brq_model::Id, std::size_t> bar_lines, support_lines;
  std::vector<std::vector<std::size_t>> load_lines;
  bool lenient = false;
  bool skip_block = false;
  bool skip_drawing = false;
  RowMode row_mode = RowMode::None;
  EditedModel model{brq_model::AnalysisOption::Spatiale};
  expr::Env env;
  std::optional<PendingEl> pending_el;
  std::optional<std::string> title;
  std::vector<std::string> notes;
  std::optional<SkippedBlock> open_skip;
  std::optional<PendingCara> pending_cara;
  std::optional<PendingVar> pending_var;
  std::optional<PendingCaraPse> pending_cara_pse;
  // (fire-section id, armature id) of CARA ... SECTION n ARMA m.
  std::vector<std::pair<brq_model::Id, brq_model::Id>> section_armature_links;
  std::optional<std::size_t> current_case;
  std::optional<std::size_t> comb_case;
  // A load case whose number lies past the range of ids, left out (lenient) with the lines up to its
  // FIN: load rows, or the terms of a combined case, which take assignment lines too.
  enum class LeftOutCase : std::uint8_t { None, Rows, Terms };
  LeftOutCase left_out_case = LeftOutCase::None;
  void pass_left_out_case_line(toks::Toks line);
  // The row kind a load line without a row word continues: 0 none, 1 BARRE, 2 DEFOR, 3 TEMP.
  std::uint8_t charg_rows = 0;

  std::optional<SpectreAccum> open_spectre;
  std::optional<ResponseAccum> open_response;
  std::optional<DampingAccum> open_damping;
  std::optional<AccelAccum> open_accelerogram;
  std::optional<ExpositionAccum> open_exposition;
  std::optional<SectionAccum> open_section;
  std::optional<AcierDef> open_acier;
  std::optional<ArmatureDef> open_armature;
  std::optional<FeuDef> open_feu;
  std::optional<IncendieAccum> open_incendie;
  std::optional<MaterialAccum> open_materiau;
  std::optional<PrecDef> open_prec;
  std::optional<CableAccum> open_cable;
  std::optional<EnvAccum> open_env;
  std::optional<TablierAccum> open_tablier;
  std::optional<PhasageAccum> open_phasage;

  // Analyses, output and staging.
  void cmd_ecrire(toks::Toks args);
  void cmd_get(toks::Toks args);
  void cmd_exec(toks::Toks args);
  // A copy of the model whose densities are mass densities (rho / g_dyn) and whose self-weight
  // vectors have the script's length; every strict analysis runs on it.
  brq_model::Model modal_mass_model() const;
  // The model a strict analysis solves: the converter's own without any density, else the mass
  // copy, kept in `storage`.
  const brq_model::Model& analysis_model(std::optional<brq_model::Model>& storage) const;
  // The linear static solve of `m`, its size charged to the work budget; a failure is `context`'s.
  brq_analysis::StaticResults static_solve(const brq_model::Model& m, std::string_view context);
  // One CTE or VAR source at `at`: a load-case position, and the position after the source; nothing
  // when its number lies past the range of ids, which leaves the buckling request out (lenient).
  std::optional<std::pair<std::optional<std::size_t>, std::size_t>> flambement_source(toks::Toks tokens,
                                                                                      std::size_t at);
  std::vector<std::int64_t> parse_historique_list(toks::Toks tokens);
  void cmd_activer(toks::Toks args, bool on);
  void cmd_phasage();
  // Watches the phase the command being run stages (of `part`, or of the whole structure) and
  // selects it for the static reads that follow.
  void select_watched_phase(std::optional<ActiveParts> part = std::nullopt);
  void cmd_etat(toks::Toks args);
  void cmd_phasage_block(toks::Toks args);
  void process_phasage_line(toks::Toks line);
  void flush_phasage();

  // RESU, CONV and SORTIE. A strict block collects its lines and prints its tables at FIN; a
  // lenient one is recorded as a view for the script.
  void cmd_resu(toks::Toks args);
  void process_resu_line(toks::Toks line);
  void finish_resu();
  brq_output::ir::Selector selector(const list::NumList& list) const;
  // A list id below 0 selects like any other when it names a node (NOEUD, APPUI) or a bar (BARRE)
  // of the model; no other item shows a negative id. The strict check: why the first negative id
  // that names nothing is refused, or nothing. It reads the model as it stands, which is the model
  // the block's FIN evaluates (no node or bar is defined inside a strict block).
  std::optional<std::string> refused_resu_id(std::string_view item_word, brq_output::ir::ItemKind kind,
                                             const list::NumList& list);
  // The lenient check at the line: false, with a note, when the item can never show its negative
  // id; a negative node or bar id waits for the end of the deck, where the model is whole.
  bool keep_resu_view_item(std::string_view item_word, brq_output::ir::ItemKind kind, const list::NumList& list);
  // The end-of-deck check of those ids against the model the script builds: a view item with one
  // that names nothing is left out, with a note naming its line.
  void check_resu_view_ids();
  void cmd_resu_conv(toks::Toks args);
  void process_resu_conv_line(toks::Toks line);
  // Records the open lenient view, at its FIN or at the end of the deck.
  void close_resu_view();
  // A kind word and a numeric list at the start of `tokens`; a list error is thrown.
  SourcePrefix parse_resu_source_prefix(toks::Toks tokens);
  void cmd_conv(toks::Toks args);
  void cmd_sortie_conv(toks::Toks args);
  std::optional<brq_output::ir::ResuBlock> open_resu;
  std::optional<ResuView> open_resu_view;
  std::size_t open_resu_view_line = 0;  // deck line of its RESU command
  // The open view names a source past the range of ids: its lines are left out up to its FIN.
  bool resu_view_left_out = false;
  // Strict RESU tables print N compression-positive.
  bool conv = false;

  ResultSource result_source;
  bool activer_seen = false;
  std::set<std::int64_t> active_bars;
  std::set<std::int64_t> active_supports;
  // Strict results; they never reach the deck.
  std::optional<brq_analysis::StaticResults> static_results;
  std::vector<brq_analysis::StaticResults> phase_results;
  // The static results RESU and GET read: the last EXEC CHARG or the selected phase; none else.
  const brq_analysis::StaticResults* selected_results() const;
  std::optional<brq_analysis::dynamics::ModalResult> modal_result;
  std::optional<brq_analysis::dynamics::SpectralResponse> spectral_response;
  std::optional<std::vector<double>> buckling_factors;

  // The analyses run (strict) or asked of the script (lenient), with the structure each one read.
  // A later change of that structure leaves two answers when its results are read: strict refuses,
  // lenient notes.
  AnalysisWatch analyses;
  struct AnalysisSources {
    // Behind the strict results (and, for `statics`, the lenient RESU prints).
    std::optional<AnalysisWatch::Handle> statics, modal, spectral, buckling;
    std::vector<AnalysisWatch::Handle> phases;
    // What the script's own sections reproduce: the last EXEC MODE, FLAMBEMENT and HISTORIQUE and
    // every SPECTRE REPONSE.
    std::optional<AnalysisWatch::Handle> mode, flambement, historique;
    std::vector<AnalysisWatch::Handle> reponses;
    // The lenient prints made with no analysis of their kind before them since the last change.
    std::optional<AnalysisWatch::Handle> unanalysed;
  } sources;
  // Watches the analysis `verb` that the command being run performs.
  AnalysisWatch::Handle watch_analysis(std::string verb, std::optional<ActiveParts> part = std::nullopt);
  // Compares the structure with the one the watched analyses read, after a command that may have
  // changed it.
  void compare_structure();
  // A RESU table or a GET (the results kept) or a script section or print (the script's own
  // analysis) reads the results of `analysis`.
  void read_analysis(std::optional<AnalysisWatch::Handle> analysis, AnalysisWatch::Reader reader,
                     bool printed = true);
  // A lenient print of the script's own analysis, standing for `analysis`, or for the model as it
  // stands at the print (deck line `print_line`) when no analysis of its kind came before it.
  void script_print(std::optional<AnalysisWatch::Handle> analysis, std::size_t print_line);
  // The analysis behind the static results RESU and GET read.
  std::optional<AnalysisWatch::Handle> selected_source() const;
  // At the end of the deck: the structure the script builds, and what its sections read.
  void settle_analyses();
  // A command left structure records pending (a CARA group, a CARA VAR or PSE block, an EL
  // stiffness) or a block open that writes some at its FIN (MATERIAU, SECTION).
  bool structure_pending() const;

  const Limits& limits() const { return env.limits(); }
  // The deck line shown in messages for a lexer line.
  std::size_t deck_line(std::size_t input_line) const;
  std::vector<std::int64_t> node_ids() const;
  std::vector<std::int64_t> bar_ids() const;
  // The values of a list; TOUT gives every node (or bar) id, charged to the work budget.
  std::vector<expr::Num> node_values(const list::NumList& list);
  std::vector<expr::Num> bar_values(const list::NumList& list);
  // Whether a deck number that names a node, a bar, a load case or another numbered record gives
  // exactly one id of the 64-bit range. One past it would saturate onto the id at the end of the
  // range, and one computed from a number a double rounds (past 2^53) onto a neighbour, merging
  // their records: strict refuses it with `context`, lenient leaves it out with a note naming the
  // line and returns false.
  bool id_in_range(const expr::Num& value, IdKind kind, std::string_view context);
  // `values` less those the check above leaves out.
  std::vector<expr::Num> ids_in_range(std::vector<expr::Num> values, IdKind kind, std::string_view context);
  // node_values and bar_values for a list that names nodes or bars.
  std::vector<expr::Num> node_id_values(const list::NumList& list, std::string_view context) {
    return ids_in_range(node_values(list), IdKind::Node, context);
  }
  std::vector<expr::Num> bar_id_values(const list::NumList& list, std::string_view context) {
    return ids_in_range(bar_values(list), IdKind::Bar, context);
  }

 private:
  Signal run_faire(toks::Toks view, std::size_t at, std::size_t& next);
  Signal run_pour(toks::Toks view, std::size_t at, std::size_t& next);
  Signal run_si(toks::Toks view, std::size_t at, std::size_t& next);
  Signal run_block(toks::Toks body);
  // Lenient: a line whose list interval or FAIRE loop rounds past 2^53 is left out with a note naming
  // the line, `left_out` saying what goes; false for any other error, or in strict mode.
  bool left_out_in_lenient(const BuildError& error, std::size_t input_line, std::string_view left_out);
  // matching_close, remembered per BlockOpen: a loop pass does not rescan a block it skips.
  std::size_t close_of(toks::Toks view, std::size_t open);
  bool dispatch_keyword(toks::Toks command);
  bool take_deferred(std::string_view word);
  // The first open definition block takes the command; false when none is open.
  bool route_open_block(toks::Toks command);
  bool dispatch_lenient_block(std::string_view word, toks::Toks args);
  void dispatch_rows(toks::Toks command);
  void apply_el(const PendingEl& el);
  void cmd_dim(toks::Toks args);
  void assign(toks::Toks command, std::size_t eq);
  void array_assign(toks::Toks command, std::size_t close);
  void check_count(std::size_t count, std::string_view what) const;
  void cara_row(toks::Toks args);
  void cara_section_form(toks::Toks args, std::size_t at, const std::vector<expr::Num>& bars);
  void cara_var_header(toks::Toks args);
  void assign_section(const std::vector<expr::Num>& bars, brq_model::Id section);
  // Room for `count` more loads: charged to the work budget and checked against the record cap.
  void reserve_loads(std::size_t count);
  void add_load(std::size_t case_at, brq_model::Load load);

  bool option_line_ = false;
  std::size_t depth_ = 0;
  std::uint64_t work_ = 0;
  // Every unit of work is a step between which the host may stop the conversion (Ctrl-C).
  brq_model::InterruptPoll interrupt_poll_;
  std::unordered_map<const lexer::Token*, std::size_t> close_offset_;
  // Note hash -> positions in `notes`, so a repeat is found without a scan.
  std::unordered_multimap<std::size_t, std::size_t> note_at_;
  FirstEqual<brq_model::Section, PropsKey> section_at_;
  FirstEqual<brq_model::Material, MaterialKey> material_at_;
  // The open numbered blocks by context word: the lexer line of the opener, and whether the block is
  // left out.
  struct OpenBlockMark {
    std::size_t line = 0;
    bool left_out = false;
  };
  std::map<std::string, OpenBlockMark, std::less<>> open_blocks_;
  // Per block kind (context word): block number -> position of its record, or kNoRecord.
  static constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);
  std::map<std::string, std::unordered_map<std::int64_t, std::size_t>, std::less<>> block_index_;
  // Lenient RESU items holding a node or bar id below 0, checked at the end of the deck: the view
  // (its position in resu_views), the item's position in it, the lexer line, the item word in upper
  // case and the negative values as written.
  struct PendingResuIds {
    std::size_t view = 0;
    std::size_t item = 0;
    std::size_t line = 0;
    std::string word;
    bool bars = false;
    std::vector<double> negatives;
  };
  std::vector<PendingResuIds> pending_resu_ids_;
  // Case id -> position of the first case with that id.
  std::unordered_map<brq_model::Id, std::size_t> case_at_;
  // Loads in all cases, against the record cap.
  std::size_t loads_ = 0;
  // The open load case already holds a self-weight.
  bool case_has_self_weight_ = false;
  // The command just run only read the structure (or added loads): no comparison after it.
  bool structure_untouched_ = false;
  // The lexer line of the first command since the last comparison that left structure pending:
  // the line a change found later comes from.
  std::optional<std::size_t> pending_since_;
  void report_two_answers(AnalysisWatch::Handle analysis);
};

// Index of the BlockClose matching the BlockOpen at `open`; "unbalanced" otherwise.
std::size_t matching_close(toks::Toks tokens, std::size_t end, std::size_t open);
// Index of the first BlockOpen at or after `start`; "expected a `<<` block" otherwise.
std::size_t find_block_open(toks::Toks tokens, std::size_t end, std::size_t start);
// The lower-case words that end NOEUD, BARRE and APPUI rows and the drawing skip.
bool ends_geometry_block(std::string_view lower_word);

// Deck numbers as ids: list values truncate toward zero, numbers after a keyword round.
inline brq_model::Id truncated_id(double v) { return saturating_cast<brq_model::Id>(v, Rounding::Truncate); }
inline brq_model::Id rounded_id(double v) { return saturating_cast<brq_model::Id>(v, Rounding::HalfAwayFromZero); }
// A whole number written past 2^53 is the id itself.
inline brq_model::Id truncated_id(const expr::Num& v) {
  return v.held() == expr::Num::Held::Whole ? v.whole() : truncated_id(v.value);
}
inline brq_model::Id rounded_id(const expr::Num& v) {
  return v.held() == expr::Num::Held::Whole ? v.whole() : rounded_id(v.value);
}
// Whether a double gives an id of the 64-bit range, either way it is made an integer (every double
// this large is whole). 2^63 lies past it: 2^63-1 written in a deck is held as its whole number.
bool within_id_range(double v);
// Whether a deck value names exactly one id of that range.
bool names_one_id(const expr::Num& v);
// The value as messages write it: a whole number past 2^53 in all its digits.
std::string id_text(const expr::Num& v);
// Why a number that names a record of `kind` is refused: past the 64-bit range of ids.
std::string outside_id_range(double v, IdKind kind);
// Why a value that names no single id is refused: past the range, or computed from a rounded number.
std::string not_one_id(const expr::Num& v, IdKind kind);
// What the number of a RESU source names.
IdKind source_id_kind(brq_output::ir::ResuSource source);

// Completion by the model option: a plane frame bends about z only, a grill about y only.
brq_model::Props completed(brq_model::Props p, brq_model::AnalysisOption option);
// The thirteen section property words (lower case).
bool is_cara_prop_keyword(std::string_view lower_word);
// The words that continue a CARA PSE bed (lower case).
bool is_cara_pse_keyword(std::string_view lower_word);
// Sets the property named by `lower_word`; false for a word that names none.
bool set_prop(brq_model::Props& props, std::string_view lower_word, double value);
// The position of the first load case with `id`; "exec flambement" otherwise.
std::size_t resolve_load_case(const std::vector<brq_model::LoadCase>& cases, brq_model::Id id);

// The staging phase of `whole`: the bars in `bars`, their end nodes, the supports on those nodes
// (only those in `supports` unless it is empty) and the loads that act on what is kept.
brq_model::Model active_sub_model(const brq_model::Model& whole, const std::set<std::int64_t>& bars,
                                  const std::set<std::int64_t>& supports);

// Appends an open block's record to its list and closes the block; nothing when none is open.
template <typename Record>
void close_into(std::optional<Record>& open, std::vector<Record>& list) {
  if (!open) return;
  list.push_back(std::move(*open));
  open.reset();
}

// How many bars name `id` in their `field` (section or material), and the first of them.
struct BarUse {
  std::size_t count = 0;
  brq_model::Id first = 0;
};
BarUse bars_using(const brq_model::Model& model, brq_model::Id brq_model::Bar::*field, brq_model::Id id);

// The lower-cased first word of a block line; a line not headed by a name fails as "unexpected {}".
std::string block_line_word(toks::Toks line, std::string_view context);

bool is_deferred_verb(std::string_view lower_word);
bool is_deferred_block_verb(std::string_view lower_word);
std::string_view deferred_note(std::string_view lower_word);

// "dx".."rz" in any case -> 0..5.
std::optional<std::size_t> dof_index(std::string_view word);
// The support kind made from exactly 6 (diagonal) or 21 terms.
brq_model::SupportKind el_kind_from_terms(bool diag, std::span<const double> terms);

}  // namespace brq_st1::builder
