// EXEC: the analyses of a deck. The strict mode solves in memory and keeps the results for GET;
// the lenient mode records what the script needs and notes what it cannot convert.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>

#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/dynamics/response_spectrum.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using brq_model::fmt;
using lexer::Kind;

namespace {

// Builds every deck error of this file; `context` names the EXEC verb that the message is about.
BuildError malformed(std::string_view context, std::string_view message) {
  return BuildError::malformed(context, message);
}

// Charges the solved model's size to the work budget, then runs the analysis; its failure
// becomes a build error of `context`. A failed allocation and a stop asked by the host are no
// fault of the deck: they pass unchanged.
template <typename F>
auto run_analysis(Builder& b, const brq_model::Model& m, std::string_view context, F&& analysis) {
  // The charge is the node count plus the bar count: 10 nodes and 12 bars charge 22. It is made
  // before the analysis runs, so it counts even when the analysis then throws.
  b.charge(m.nodes.size() + m.bars.size());
  try {
    return analysis(m);
  } catch (const BuildError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const brq_model::Interrupted&) {
    throw;
  } catch (const std::exception& e) {
    throw malformed(context, e.what());
  }
}

// An empty span counts as all finite.
bool all_finite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The strict tables print every frequency, period and mass ratio: a mode whose frequency is zero (a
// mechanism, or an eigenvalue lost in rounding between masses and stiffnesses too far apart) or
// whose numbers pass the largest double has none to print.
brq_analysis::dynamics::ModalResult run_modal(Builder& b, std::string_view context) {
  // The analysis runs on the model returned by modal_mass_model, with an empty NodalMass span
  // passed as the second argument.
  const auto copy = b.modal_mass_model();
  auto modal = run_analysis(b, copy, context, [](const brq_model::Model& m) {
    return brq_analysis::dynamics::modal_analysis(m, std::span<const brq_analysis::dynamics::NodalMass>{});
  });
  for (std::size_t k = 0; k < modal.modes.size(); ++k) {
    const auto& mode = modal.modes[k];
    // `!(frequency > 0.0)` also rejects a NaN frequency. Modes are reported from 1, so the first
    // mode of `modes` is "mode 1".
    if (!all_finite(std::array{mode.frequency, mode.period}) || !all_finite(mode.mass_ratio) || !(mode.frequency > 0.0))
      throw malformed(context, fmt("mode {} has no finite positive frequency, period and mass ratios: the deck's "
                                   "masses and stiffnesses drive the modal analysis past the largest double, to 0/0 "
                                   "or to a frequency lost in rounding",
                                   k + 1));
  }
  return modal;
}

// Lenient modal verbs check their syntax and run nothing: their results would reach no script.
void note_modal_not_run(Builder& b, std::string_view verb) {
  b.record_note(fmt("EXEC {} is not run by the converter -- its modal/spectral result would not reach the script; "
                    "call m.modal_analysis() in the script.",
                    verb));
}

// A count written right after the verb: rounded, at least 1.
std::optional<std::uint64_t> leading_count(toks::Toks args) {
  // Index 0 is the verb itself. nullopt means the token after it is not a number, and callers then
  // start their keyword scan at 1 instead of 2. The max clamps a rounded 0 or a negative count to
  // 1.
  const auto* t = args.get(1);
  if (!t || !t->is(Kind::Number)) return std::nullopt;
  return static_cast<std::uint64_t>(std::max<brq_model::Id>(1, rounded_id(t->value())));
}

void exec_charg(Builder& b) {
  if (!b.lenient) {
    // `storage` lives in this block so that `m`, which may refer into it, stays valid through the
    // solve.
    std::optional<brq_model::Model> storage;
    const auto& m = b.analysis_model(storage);
    b.static_results = b.static_solve(m, "exec");
  }
  // Set in both modes, so lenient conversion still routes later result reads to the static
  // results.
  b.result_source = ResultSource{ResultSource::Kind::Static, 0};
  b.sources.statics = b.watch_analysis("EXEC CHARG");
}

void exec_mode(Builder& b, toks::Toks args) {
  const auto count = leading_count(args);
  // Skip the count token when one was read.
  std::size_t i = count ? 2 : 1;
  while (i < args.size()) {
    if (!args[i].is(Kind::Ident))
      throw malformed("exec mode", "expected METHODE/FREQUENCE/RATIO/AVANCE, got " + lexer::diag_opt(&args[i]));
    const auto word = lower_ascii(args[i].text());
    if (word != "methode" && word != "frequence" && word != "ratio" && word != "avance")
      throw malformed("exec mode", fmt("unexpected token '{}' in EXEC MODE", word));
    // Each keyword takes one expression, whose value is parsed but not kept. `end` is the index
    // just past it, where the next keyword must start.
    i = b.take_expr(args, i + 1).end;
  }
  // The count is nullopt when none was written after MODE.
  b.mode_request = ModeRequest{count};
  if (!b.lenient) b.modal_result = run_modal(b, "exec mode");
  b.sources.mode = b.watch_analysis("EXEC MODE");
  // The same watch also becomes the modal source, so later modal reads refer to this EXEC MODE.
  b.exec_lines.mode = b.analyses.analysis(*b.sources.mode).line;
  b.sources.modal = b.sources.mode;
}

void exec_dynam(Builder& b, toks::Toks args) {
  // Every token after the verb must be MASSE or PROPRE, so a bare "EXEC DYNAM" or "EXEC MASSE" is
  // accepted.
  for (std::size_t i = 1; i < args.size(); ++i)
    if (!args[i].is_word("masse") && !args[i].is_word("propre"))
      throw malformed("exec dynam", "unexpected token " + lexer::diag(args[i]) + " (only MASSE/PROPRE may follow)");
  // Upper-cased for the note and the watch label, so DYNAM and MASSE give different labels.
  const auto verb = upper_ascii(args[0].text());
  // Lenient, what the deck's modal reads see until the next modal verb: the model as it stands here.
  if (b.lenient) note_modal_not_run(b, verb);
  else b.modal_result = run_modal(b, "exec dynam");
  b.sources.modal = b.watch_analysis("EXEC " + verb);
}

void exec_spectre_reponse(Builder& b, toks::Toks args) {
  if (!b.lenient)
    throw malformed("exec spectre",
                    "EXEC SPECTRE REPONSE references SPECTRE/AMORTISSEMENT block definitions not parsed on the strict "
                    "interpreter path; only EXEC SPECTRE DIR ... (EC8 design) is wired");
  // The id list starts at index 2, past SPECTRE and REPONSE.
  const auto parsed = b.take_list(args, 2);
  std::vector<std::int64_t> ids;
  // ALL resolves against every declared response id, and the walk is charged by the response
  // count.
  if (parsed.list.all) {
    b.charge(b.responses.size());
    for (const auto& r : b.responses) ids.push_back(r.id);
  }
  // If no new response ids were added, the early return registers no watch and adds no line.
  const auto before = b.spectre_responses.size();
  for (const auto& v : b.ids_in_range(parsed.list.resolve(ids), IdKind::Response, "exec spectre"))
    b.spectre_responses.push_back(truncated_id(v));
  if (b.spectre_responses.size() == before) return;
  b.sources.reponses.push_back(b.watch_analysis("EXEC SPECTRE REPONSE"));
  // resize keeps the existing entries and gives each newly added response the line of this EXEC.
  // This keeps exec_lines.responses the same length as spectre_responses.
  b.exec_lines.responses.resize(b.spectre_responses.size(), b.analyses.analysis(b.sources.reponses.back()).line);
}

// The strict run: the modal analysis and the response spectrum in direction `dir`, both kept.
void solve_spectre_dir(Builder& b, std::size_t dir, const brq_analysis::dynamics::Spectrum::Ec8Design& design) {
  // Written as `!(q > 0.0)` so a NaN Q is rejected as well.
  if (!(design.q > 0.0))
    throw malformed("exec spectre",
                    fmt("Q {} must be greater than 0 (the behaviour factor divides the design spectrum)", design.q));
  auto modal = run_modal(b, "exec spectre");
  const brq_analysis::dynamics::Spectrum spectrum{design};
  // The engine refuses an ordinate, a modal peak or a combination past the largest double.
  try {
    // The modes are combined by SRSS.
    b.spectral_response = brq_analysis::dynamics::response_spectrum(
        modal, dir, spectrum, brq_analysis::dynamics::ModalCombination::Srss, 0.05);
  } catch (const std::overflow_error& e) {
    // The engine names what overflowed: an ordinate, a modal peak or a combined value.
    throw malformed("exec spectre", fmt("{}: AG, S and Q drive the spectrum past it", e.what()));
  }
  // This check catches a non-finite result that the engine did not raise as overflow_error, 0/0
  // included.
  if (!std::isfinite(b.spectral_response->base_shear) || !all_finite(b.spectral_response->modal_base_shears))
    throw malformed("exec spectre",
                    "the base shear passes the largest double (or is 0/0): AG, S and Q drive the spectrum past it");
  // modal_result is replaced only after every check has passed.
  b.modal_result = std::move(modal);
}

void exec_spectre_dir(Builder& b, toks::Toks args) {
  std::optional<std::size_t> dir;
  std::optional<double> ag, tb, tc, td;
  // Defaults used when S, Q or BETA is not written. AG, TB, TC and TD have none and are required
  // below.
  double s = 1.0, q = 1.0, beta = 0.2;
  std::size_t i = 1;
  while (i < args.size()) {
    if (!args[i].is(Kind::Ident)) throw malformed("exec spectre", "expected a keyword, got " + lexer::diag_opt(&args[i]));
    const auto word = lower_ascii(args[i].text());
    if (word == "dir") {
      const auto* axis = args.get(i + 1);
      if (!axis || !axis->is(Kind::Ident)) throw malformed("exec spectre", "DIR needs X, Y or Z");
      const auto letter = lower_ascii(axis->text());
      if (letter != "x" && letter != "y" && letter != "z")
        throw malformed("exec spectre", fmt("DIR must be X, Y or Z, got '{}'", letter));
      // Maps the axis letter to an index: x gives 0, y 1 and z 2.
      dir = static_cast<std::size_t>(letter[0] - 'x');
      i += 2;
      continue;
    }
    // Every other keyword takes one expression. An unknown keyword is reported only after its
    // expression has been parsed.
    const auto value = b.take_expr(args, i + 1);
    if (word == "q") q = value.value;
    else if (word == "s") s = value.value;
    else if (word == "beta") beta = value.value;
    else if (word == "ag") ag = value.value;
    else if (word == "tb") tb = value.value;
    else if (word == "tc") tc = value.value;
    else if (word == "td") td = value.value;
    else throw malformed("exec spectre", fmt("unknown keyword '{}'", word));
    i = value.end;
  }
  if (!dir) throw malformed("exec spectre", "missing DIR <X|Y|Z>");
  // Checked in the order AG, TB, TC, TD, so only the first missing one is reported.
  const std::array<std::pair<const char*, const std::optional<double>*>, 4> needed{
      {{"AG", &ag}, {"TB", &tb}, {"TC", &tc}, {"TD", &td}}};
  for (const auto& [name, value] : needed)
    if (!*value) throw malformed("exec spectre", fmt("missing {} <value>", name));
  // Keyword checks run in both modes. Only the solve is limited to strict mode.
  if (b.lenient) note_modal_not_run(b, "SPECTRE DIR");
  else solve_spectre_dir(b, *dir, brq_analysis::dynamics::Spectrum::Ec8Design{*ag, s, *tb, *tc, *td, q, beta});
  // The modal and spectral reads both point to this watch.
  b.sources.modal = b.sources.spectral = b.watch_analysis("EXEC SPECTRE DIR");
}

// The load cases a buckling request refers to, as the deck numbers them.
std::string reference_loads(const Builder& b, const FlambementRequest& r) {
  const auto& cases = b.model.model.load_cases;
  // An index past the load cases prints "no load case". Otherwise the text reads, for example,
  // "CHARG 5 over CHARG 2" for a variable case over a constant one.
  const auto id = [&cases](std::size_t at) {
    return at < cases.size() ? fmt("CHARG {}", cases[at].id) : std::string("no load case");
  };
  return r.cte_case ? fmt("{} over {}", id(r.var_case), id(*r.cte_case)) : id(r.var_case);
}

// The script has one buckling section, for the last EXEC FLAMBEMENT: a print made after an earlier
// one with other reference loads shows the factors of the later loads.
void note_replaced_reference(Builder& b, const FlambementRequest& next) {
  // Nothing to compare unless an earlier request and its watch both exist.
  if (!b.flambement_request || !b.sources.flambement) return;
  const auto& earlier = *b.flambement_request;
  const auto& analysis = b.analyses.analysis(*b.sources.flambement);
  // The note is recorded only when the script reads the earlier analysis and its reference cases
  // differ from the new ones.
  if (!analysis.read_by_script || (earlier.var_case == next.var_case && earlier.cte_case == next.cte_case)) return;
  b.record_note(fmt("EXEC FLAMBEMENT on line {} buckles under {}, and EXEC FLAMBEMENT on line {} under {}; the script "
                    "runs the last one only, so the factors it prints for line {} are those of {}",
                    analysis.line, reference_loads(b, earlier), b.deck_line(b.line.value_or(1)),
                    reference_loads(b, next), analysis.line, reference_loads(b, next)));
}

void exec_flambement(Builder& b, toks::Toks args) {
  FlambementRequest request;
  const auto modes = leading_count(args);
  if (modes) request.modes = *modes;
  std::optional<std::size_t> cte, var;
  // Keyword scan starts after the mode count when one was written.
  std::size_t i = modes ? 2 : 1;
  while (i < args.size()) {
    if (!args[i].is(Kind::Ident))
      throw malformed("exec flambement", "expected METHODE/CTE/VAR/CHARG, got " + lexer::diag_opt(&args[i]));
    const auto word = lower_ascii(args[i].text());
    if (word == "cte" || word == "var") {
      // nullopt (an id out of range) makes the whole EXEC FLAMBEMENT return without recording a
      // request or a watch.
      const auto read = b.flambement_source(args, i + 1);
      if (!read) return;
      (word == "cte" ? cte : var) = read->first;
      i = read->second;
    } else if (word == "charg") {
      const auto value = b.take_expr(args, i + 1);
      if (!b.id_in_range(value, IdKind::LoadCase, "exec flambement")) return;
      // CHARG n sets the variable case, just as VAR CHARG n does.
      var = resolve_load_case(b.model.model.load_cases, rounded_id(value));
      i = value.end;
    } else if (word == "methode") {
      i = b.take_expr(args, i + 1).end;
    } else {
      throw malformed("exec flambement", fmt("unexpected token '{}' in EXEC FLAMBEMENT", word));
    }
  }
  request.cte_case = cte;
  // With no VAR or CHARG, the variable case is index 0, the first load case.
  request.var_case = var.value_or(0);
  // Called before the request is overwritten, so the earlier request can still be compared.
  note_replaced_reference(b, request);
  b.flambement_request = request;
  if (b.lenient) {
    b.sources.flambement = b.watch_analysis("EXEC FLAMBEMENT");
    b.exec_lines.flambement = b.analyses.analysis(*b.sources.flambement).line;
    return;
  }
  std::optional<brq_model::Model> storage;
  const auto& m = b.analysis_model(storage);
  b.buckling_factors = run_analysis(b, m, "exec flambement", [&](const brq_model::Model& x) {
    // Without a constant case the factors come straight from buckling_loads. With one, they are
    // taken from each mode that buckling_modes_impl returns.
    if (!request.cte_case) return brq_analysis::dynamics::buckling_loads(x, request.var_case);
    std::vector<double> factors;
    for (const auto& mode : brq_analysis::dynamics::buckling_modes_impl(x, request.cte_case, request.var_case))
      factors.push_back(mode.factor);
    return factors;
  });
  if (!all_finite(*b.buckling_factors))
    throw malformed("exec flambement",
                    fmt("a critical load factor passes the largest double: the loads of case {} are too small for the "
                        "structure to buckle under any representable multiple of them",
                        b.model.model.load_cases[request.var_case].id));
  // Both sources share the watch, and the line is taken from it.
  b.sources.flambement = b.sources.buckling = b.watch_analysis("EXEC FLAMBEMENT");
  b.exec_lines.flambement = b.analyses.analysis(*b.sources.flambement).line;
}

void exec_historique(Builder& b, toks::Toks args) {
  if (!b.lenient)
    throw malformed("exec",
                    "EXEC HISTORIQUE (direct time integration) is not wired on the strict interpreter path; reach it "
                    "via the legacy-deck converter");
  // The CONVOI and CHARGE forms are noted and dropped: no list is parsed and no watch is
  // registered.
  if (const auto* t = args.get(1); t && (t->is_word("convoi") || t->is_word("charge"))) {
    b.record_note(
        "EXEC HISTORIQUE CONVOI/CHARGE (moving-load / forced-load time history) deferred -- only the "
        "ACCELEROGRAMME ground-motion form is converted.");
    return;
  }
  // The list is parsed from the tokens after the verb.
  b.historique_accels = b.parse_historique_list(args.from(1));
  b.sources.historique = b.watch_analysis("EXEC HISTORIQUE");
  b.exec_lines.historique = b.analyses.analysis(*b.sources.historique).line;
}

[[noreturn]] void unknown_verb(std::string_view word) {
  throw malformed("exec",
                  fmt("unknown EXEC verb '{}' (expected CHARG, FLAMBEMENT, DYNAM/MASSE or SPECTRE)", word));
}

}  // namespace

brq_analysis::StaticResults Builder::static_solve(const brq_model::Model& m, std::string_view context) {
  // Shares run_analysis, so a static failure is charged and wrapped like the other analyses.
  return run_analysis(*this, m, context, [](const brq_model::Model& x) { return brq_analysis::solve_static(x); });
}

std::optional<std::pair<std::optional<std::size_t>, std::size_t>> Builder::flambement_source(toks::Toks tokens,
                                                                                             std::size_t at) {
  const auto* kind = tokens.get(at);
  if (!kind || !kind->is(Kind::Ident))
    throw malformed("exec flambement", "expected a CHARG/COMB/ETAT/PHASAGE source, got " + lexer::diag_opt(kind));
  // The expression after the source word holds the id. It is parsed before the word is checked.
  const auto value = take_expr(tokens, at + 1);
  const auto word = lower_ascii(kind->text());
  using brq_output::ir::ResuSource;
  const auto source = brq_output::ir::source_of_word(word);
  // ENV and SURCH are rejected along with words that name no source.
  if (!source || *source == ResuSource::Env || *source == ResuSource::Surch)
    throw malformed("exec flambement", fmt("unknown FLAMBEMENT source '{}'", word));
  // nullopt tells the caller to drop the whole request.
  if (!id_in_range(value, source_id_kind(*source), "exec flambement")) return std::nullopt;
  const auto id = rounded_id(value);
  // A CHARG id becomes a load-case index, paired with the index just past its expression.
  if (*source == ResuSource::Charg) return std::pair{resolve_load_case(model.model.load_cases, id), value.end};
  auto message = fmt(
      "EXEC FLAMBEMENT {} reference (id {}) deferred -- only a CHARG buckling reference is converted today; supply the "
      "component via the brasquel buckling API.",
      upper_ascii(word), id);
  // Strict mode throws. Lenient mode notes the source and returns an empty case with a valid end
  // index, so the keyword scan goes on.
  if (!lenient) throw malformed("exec flambement", message);
  record_note(std::move(message));
  return std::pair{std::optional<std::size_t>{}, value.end};
}

std::vector<std::int64_t> Builder::parse_historique_list(toks::Toks tokens) {
  // An empty list and a lone TEMPS both give no accelerograms.
  if (tokens.empty()) return {};
  std::size_t start = 0;
  if (tokens[0].is_word("temps")) {
    if (tokens.size() == 1) return {};
    // One identifier written right after TEMPS is skipped as well.
    start = tokens[1].is(Kind::Ident) ? 2 : 1;
  }
  const auto parsed = take_list(tokens, start);
  std::vector<std::int64_t> universe;
  if (parsed.list.all) {
    // ALL expands over every declared accelerogram id, and the walk is charged by their count.
    charge(accelerograms.size());
    for (const auto& a : accelerograms) universe.push_back(a.id);
  }
  std::vector<std::int64_t> ids;
  for (const auto& v : ids_in_range(parsed.list.resolve(universe), IdKind::Accelerogram, "exec historique"))
    ids.push_back(truncated_id(v));
  return ids;
}

void Builder::cmd_exec(toks::Toks args) {
  // A bare EXEC runs the static solve, the same as EXEC CHARG.
  if (args.empty()) return exec_charg(*this);
  if (!args[0].is(Kind::Ident)) throw malformed("exec", "expected an analysis verb keyword, got " + lexer::diag(args[0]));
  const auto verb = lower_ascii(args[0].text());
  if (verb == "charg") exec_charg(*this);
  else if (verb == "mode") exec_mode(*this, args);
  else if (verb == "dynam" || verb == "masse") exec_dynam(*this, args);
  else if (verb == "spectre" && args.get(1) && args[1].is_word("reponse")) exec_spectre_reponse(*this, args);
  else if (verb == "spectre") exec_spectre_dir(*this, args);
  else if (verb == "flambement") exec_flambement(*this, args);
  else if (verb == "historique") exec_historique(*this, args);
  else if (verb == "surch" || verb == "decol") {
    const auto word = upper_ascii(verb);
    if (!lenient)
      throw malformed("exec", fmt("EXEC {} (uplift / compression-only supports) is not wired: the builder cannot emit "
                                  "Unilateral supports yet; refusing to fall back to a static solve",
                                  word));
    record_note(fmt("EXEC {} deferred -- uplift / compression-only-support analysis is not wired in the converter.", word));
  } else if (!lenient) {
    unknown_verb(verb);
  } else if (verb == "incendie") {
    record_note(
        "EXEC INCENDIE deferred -- the EXPOSITION fire boundary conditions are lowered onto the brq-fire "
        "ExposureCurve/EdgeBc surface (Deck::fire_defs); drive the thermal-then-structural fire solve with the "
        "brq-fire fire_solve facade (ThermalSolver + solve_fire).");
  } else if (verb != "phasage") {
    record_note(fmt("EXEC {} deferred -- unrecognized analysis verb in the converter.", upper_ascii(verb)));
  }
}

}  // namespace brq_st1::builder
