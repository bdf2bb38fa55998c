// The sections after the static solve that need only the static model: traffic on the
// supports' reaction influence lines, envelopes and combinations of the solved cases, buckling
// and modal analyses.
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <variant>

#include "brq_model/number_text.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::emit {

using brq_model::fmt;

namespace {

// The narrowest carriageway an LM1 placement accepts: one notional lane.
constexpr double kLaneWidth = 3.0;

// The end nodes of the carried bars, sorted by X (ties in model order), each once.
std::vector<const brq_model::Node*> load_nodes(const brq_model::Model& m, const std::vector<std::int64_t>& carried) {
  std::set<brq_model::Id> ends;
  std::unordered_map<brq_model::Id, const brq_model::Bar*> bar_at;
  // try_emplace keeps the first bar with a given id. Carried ids with no bar are skipped instead
  // of failing.
  for (const auto& b : m.bars) bar_at.try_emplace(b.id, &b);
  for (const auto id : carried) {
    const auto it = bar_at.find(id);
    if (it == bar_at.end()) continue;
    ends.insert(it->second->n1);
    ends.insert(it->second->n2);
  }
  std::vector<const brq_model::Node*> out;
  std::set<brq_model::Id> seen;
  for (const auto& n : m.nodes)
    if (ends.count(n.id) && seen.insert(n.id).second) out.push_back(&n);
  std::stable_sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->pos.x < b->pos.x; });
  return out;
}

// Why no placement can run on these load nodes and this carriageway; empty when one can.
std::string placement_refusal(const std::vector<const brq_model::Node*>& nodes, double width) {
  // The negated comparison also refuses NaN positions, as well as nodes that all share one X. For
  // example, nodes at X 0 and 0 are refused, while nodes at 0 and 12 are accepted. A width of 2.5
  // m, below the 3 m lane, gets the width message.
  if (nodes.empty() || !(nodes.back()->pos.x > nodes.front()->pos.x))
    return "the carried bars' end nodes span no length along X, so no influence line runs along the deck";
  if (width < kLaneWidth)
    return fmt("the carriageway is {} m wide, narrower than the {} m of one LM1 lane", py_num(width), py_num(kLaneWidth));
  return {};
}

}  // namespace

// Writes Python that builds the carriageway over the TABLIER's bars and then, for each supported
// node, a reaction influence line and an LM1 worst placement. Any step it cannot write becomes a
// NOTE comment instead. An empty TABLIER bar list carries every bar of the model. Named bars that
// the model lacks are listed in a note and left off.
void emit_surch(std::string& out, const builder::Deck& deck, ScriptNames& names) {
  if (!deck.tablier) return;
  const auto& m = deck.model;
  const auto& tab = *deck.tablier;
  std::vector<std::int64_t> carried;
  std::string unknown;
  if (tab.bars.empty())
    for (const auto& b : m.bars) carried.push_back(b.id);
  for (const auto id : tab.bars) {
    const bool known = std::any_of(m.bars.begin(), m.bars.end(), [id](const auto& b) { return b.id == id; });
    if (known)
      carried.push_back(id);
    else
      unknown += (unknown.empty() ? "" : ", ") + std::to_string(id);
  }
  // Each distinct support node is observed once, in the order the supports first name it.
  std::vector<brq_model::Id> observed;
  for (const auto& s : m.supports)
    if (std::find(observed.begin(), observed.end(), s.node) == observed.end()) observed.push_back(s.node);

  out += "\n# ===== EXEC SURCH -- traffic moving-load influence-line analysis (manual ch.7) =====\n";
  if (!unknown.empty())
    out += fmt("# NOTE: TABLIER names bar(s) [{}] that the model does not have -- left off the carriageway.\n", unknown);
  if (carried.empty() || observed.empty()) {
    out += "# NOTE: TABLIER carriageway present but the deck has no carried bars / no support to observe a reaction "
           "influence line -- no traffic placement emitted.\n";
    return;
  }
  // The negated test also rejects NaN and infinite widths.
  if (!(std::isfinite(tab.width) && tab.width > 0.0)) {
    out += "# NOTE: TABLIER carriageway width is not determinable from the block (no ZONE_TRANS strips) -- traffic "
           "surcharge not lowered; build the carriageway explicitly with m.add_carriageway(bars, width, class) + "
           "InfluenceLine.lm1_worst_placement(...).\n";
    return;
  }
  out += "# NOTE: the deck's LM1/Bc/Bt/Mc120/AL/LM3 surcharge cases are represented by the EN 1991-2 LM1 governing "
         "worst-placement on each support's reaction influence line; reproduce a specific model with "
         "Carriageway.lm3(...) / InfluenceLine.worst_placement(...) as needed.\n";
  std::uint32_t bridge_class = tab.bridge_class;
  // Classes out of range fall back with a note and do not stop the section. Traffic class 3 is
  // handled like 0 or 7.
  if (bridge_class < 1 || bridge_class > 3) {
    out += fmt("# NOTE: TABLIER bridge class {} is out of the Fasc.61 1..3 range -- using class 1.\n", bridge_class);
    bridge_class = 1;
  }
  std::uint32_t traffic_class = tab.traffic_class;
  if (traffic_class < 1 || traffic_class > 6 || traffic_class == 3) {
    out += fmt("# NOTE: TABLIER traffic class {} has no built-in EN LM1 alphas -- using class 2.\n", traffic_class);
    traffic_class = 2;
  }
  out += "traffic_results = {}\n";
  std::string bars_text;
  for (const auto id : carried) bars_text += fmt("{}bars[{}]", bars_text.empty() ? "" : ", ", id);
  out += fmt("_cw = m.add_carriageway([{}], {}, {})\n", bars_text, py_num(tab.width), bridge_class);
  const auto nodes = load_nodes(m, carried);
  std::string nodes_text;
  for (const auto* n : nodes) nodes_text += fmt("{}nodes[{}]", nodes_text.empty() ? "" : ", ", n->id);
  out += fmt("_tload_nodes = [{}]\n", nodes_text);
  // The refusal is computed once. When it is not empty, every observed node gets a skip note,
  // after the carriageway and load-node lines are already written.
  const auto refusal = placement_refusal(nodes, tab.width);
  // The load and reaction component is 1 with the plane option and 2 with any other option.
  const int c = m.option == brq_model::AnalysisOption::Plane ? 1 : 2;
  for (const auto n : observed) {
    if (!refusal.empty()) {
      out += fmt("# NOTE: SURCH {} reaction placement skipped: {}.\n", n, refusal);
      continue;
    }
    const auto r = name_id(n);
    out += fmt("il_r{} = {}\n", r,
               deck_id_call(out, names,
                            fmt("lambda: m.influence_line(\"reaction\", load_nodes=_tload_nodes, load_comp={}, "
                                "node=nodes[{}], comp={})",
                                c, n, c)));
    out += fmt("gp_r{} = il_r{}.lm1_worst_placement(_cw, {})\n", r, r, traffic_class);
    out += fmt("traffic_results[{}] = gp_r{}\n", n, r);
    out += fmt("__brq_solves__.append((\"traffic\", gp_r{}))\n", r);
    out += fmt("print(\"SURCH LM1 reaction worst-placement at node {}: max=%g min=%g\" % (gp_r{}.max, gp_r{}.min))\n", n,
               r, r);
  }
}

namespace {

// One solved case with its two factors: f1 is the term's cfmin and f2 its cfmax. p is the case's
// position in the solved model.
struct Entry {
  std::size_t p;
  double f1, f2;
};

// Source 0 is a CHARG case and never reaches this function. Codes 1 to 6 only name the source in
// the refusal note.
const char* source_word(std::uint8_t source) {
  switch (source) {
    case 1: return "ENV";
    case 2: return "COMB";
    case 3: return "SURCH (traffic)";
    case 4: return "SPECTRE";
    case 5: return "ETAT (phasing)";
    case 6: return "PHASAGE";
    default: return "(unrecognized)";
  }
}

// The entries of the terms, positions counted in the solved model; or why they cannot be made.
std::string resolve(const builder::EnvDef& env, const brq_model::Model& solved, std::vector<Entry>& entries) {
  // Returns the reason at the first term that cannot be resolved, and the caller then skips the
  // whole definition. An empty string means every term resolved to at least one entry.
  for (const auto& term : env.terms) {
    if (term.source != 0)
      return fmt("references an upstream {} result -- the converter does not build that source (only CHARG load "
                 "cases are solved); add it via the brasquel traffic/phasing/spectrum API",
                 source_word(term.source));
    for (const auto id : term.ids) {
      const auto p = case_position(solved, id);
      if (!p) return fmt("references CHARG {}, which is not a solved load case", id);
      entries.push_back({*p, term.cfmin, term.cfmax});
    }
  }
  return entries.empty() ? "has no resolvable source terms" : "";
}

// Factors closer than 1e-15 count as one. For example, cfmin 1.35 with cfmax 1.35 is fixed, while
// 1.0 with 1.35 is variable.
bool fixed(const Entry& e) { return std::abs(e.f1 - e.f2) < 1e-15; }

std::string combo1(std::size_t p, double f) {
  const std::pair<std::size_t, double> pair{p, f};
  return py_combo({&pair, 1});
}

// Writes one of three forms: an envelope of single cases for ENV, a single combination for a COMB
// whose factors are all fixed, or an envelope over factor corners for any other COMB.
void emit_one_env(std::string& out, const builder::EnvDef& env, const brq_model::Model& solved) {
  const char* label = env.comb ? "ENV COMB" : "ENV";
  const std::string raw = env.name.value_or("");
  const std::string in_comment = comment_safe(raw);
  const std::string in_print = escape_text(raw);
  std::vector<Entry> entries;
  const auto reason = resolve(env, solved, entries);
  if (!reason.empty()) {
    out += fmt("# NOTE: {} {} ('{}') {} -- skipped.\n", label, env.number, in_comment, reason);
    return;
  }
  // A plain ENV lists each case once for each distinct factor. For example, entries (0, 1, 1) and
  // (2, 0, 1.5) give three sources.
  if (!env.comb) {
    std::string sources;
    std::size_t count = 0;
    for (const auto& e : entries) {
      sources += (count++ ? ", " : "") + combo1(e.p, e.f1);
      if (!fixed(e)) sources += ", " + combo1(e.p, e.f2), ++count;
    }
    out += fmt("# {} {} ('{}') -- envelope of load cases\n", label, env.number, in_comment);
    out += fmt("env_results[{}] = res.envelope([{}])\n", env.number, sources);
    out += fmt("print(\"ENV {} ('{}') defined (min,max over {} sources)\")\n", env.number, in_print, count);
    return;
  }
  // Fixed entries appear in every corner. Each variable entry takes either its cfmin or its cfmax.
  std::vector<std::pair<std::size_t, double>> base;
  std::vector<Entry> variable;
  for (const auto& e : entries) {
    if (fixed(e))
      base.emplace_back(e.p, e.f1);
    else
      variable.push_back(e);
  }
  if (variable.empty()) {
    out += fmt("# {} {} ('{}') -- linear combination\n", label, env.number, in_comment);
    out += fmt("env_results[{}] = res.combine({})\n", env.number, py_combo(base));
    out += fmt("print(\"COMB {} ('{}') defined (1 case)\")\n", env.number, in_print);
    return;
  }
  const std::size_t k = variable.size();
  // Caps k at 8, so at most 256 corners are written; nine variable sources would need 512.
  if (k >= 9) {
    out += fmt("# NOTE: {} {} ('{}') has {} favourable/unfavourable factored sources (2^{} corners) -- too many to emit; "
               "build it with the engine `Envelope` API instead.\n",
               label, env.number, in_comment, k, k);
    return;
  }
  // Corner c uses f2 for variable source j when bit j of c is set, and f1 otherwise. For example,
  // with k = 2, corner 2 (binary 10) takes f1 for the first source and f2 for the second. The
  // fixed pairs come first in every corner.
  const std::size_t corners = std::size_t{1} << k;
  std::string lists;
  for (std::size_t c = 0; c < corners; ++c) {
    auto corner = base;
    for (std::size_t j = 0; j < k; ++j) corner.emplace_back(variable[j].p, (c >> j) & 1 ? variable[j].f2 : variable[j].f1);
    lists += (c ? ", " : "") + py_combo(corner);
  }
  out += fmt("# {} {} ('{}') -- factored combination: per-component min/max over {} corners\n", label, env.number,
             in_comment, corners);
  out += fmt("env_results[{}] = res.envelope([{}])\n", env.number, lists);
  out += fmt("print(\"ENV COMB {} ('{}') defined (min,max over {} corners)\")\n", env.number, in_print, corners);
}

}  // namespace

// Needs the name res bound in names. Without it only a note is written. solved supplies the case
// positions that every term is resolved against.
void emit_env(std::string& out, const builder::Deck& deck, const brq_model::Model& solved, const ScriptNames& names) {
  if (deck.env_defs.empty()) return;
  out += "\n# ===== ENV / COMB post-solve combinations & envelopes (manual s.13) =====\n";
  if (!names.bound("res")) {
    out += "# NOTE: the deck solved no load cases (`res`), so no ENV/COMB can be evaluated.\n";
    return;
  }
  out += "env_results = {}\n";
  for (const auto& env : deck.env_defs) emit_one_env(out, env, solved);
}

namespace {

// A request's load case, counted in the deck model, moved to its position in `solved`; the
// case's id when `solved` lacks it. A position the deck model lacks is kept as written.
std::variant<std::size_t, std::int64_t> solved_position(const brq_model::Model& deck_model,
                                                         const brq_model::Model& solved, std::size_t position) {
  // For example, a request for position 3 whose case id 7 sits at position 1 of solved gives 1. If
  // solved lacks id 7, the id 7 comes back as the int64 alternative, and callers report that case
  // as not solved.
  if (position >= deck_model.load_cases.size()) return position;
  const auto id = deck_model.load_cases[position].id;
  if (const auto p = case_position(solved, id)) return *p;
  return id;
}

// A section whose EXEC a later line of the deck changes, after the deck's tables printed its
// results: the script's model is the changed one, so the section is left out.
bool left_out_as_changed(std::string& out, std::string_view verb, std::size_t line, std::optional<std::size_t> changed) {
  // Returns true after writing the note whenever changed holds a line, and the caller then returns
  // at once.
  if (!changed) return false;
  out += fmt("# NOTE: {} on line {} analyses the model as it stands there, and line {} changes what it analysed; the "
             "script builds the model as it stands at the end of the deck, so it leaves that analysis out -- the RESU "
             "tables printed at the end of the script show what the deck printed of its results.\n",
             verb, line, *changed);
  return true;
}

}  // namespace

// With a constant case, writes a two-state buckling table and a bisected lambda_1. Otherwise,
// writes the ascending buckling loads. The name is passed to skip before any early return, and
// bind is called only at the end of a path that writes the code setting it.
void emit_flambement(std::string& out, const builder::Deck& deck, const brq_model::Model& solved, ScriptNames& names) {
  if (!deck.flambement_request) return;
  const auto& r = *deck.flambement_request;
  out += "\n# EXEC FLAMBEMENT -- linear buckling (manual ch.11): critical load multiplier(s) lambda\n";
  // The name the section binds: `lam1` over a constant load, `lam` otherwise.
  const std::string lam = r.cte_case ? "lam1" : "lam";
  names.skip(lam, "EXEC FLAMBEMENT");
  if (left_out_as_changed(out, "EXEC FLAMBEMENT", deck.exec_lines.flambement, deck.exec_lines.flambement_changed_on))
    return;
  // A deck with no load cases has no position to buckle under, so the section stops here.
  if (solved.load_cases.empty()) {
    out += "# NOTE: EXEC FLAMBEMENT has no load case to buckle under (the deck defines none) -- skipped.\n";
    return;
  }
  const auto var = solved_position(deck.model, solved, r.var_case);
  const auto cte = r.cte_case ? std::optional(solved_position(deck.model, solved, *r.cte_case)) : std::nullopt;
  // Checks the variable source and, when one exists, the constant source; the nullptr stands for
  // an absent constant case. An id alternative means the case was not solved, and the section
  // stops with a note.
  for (const auto* source : {&var, cte ? &*cte : nullptr}) {
    if (source && std::holds_alternative<std::int64_t>(*source)) {
      out += fmt("# NOTE: EXEC FLAMBEMENT references CHARG {}, which is not a solved load case -- skipped.\n",
                 std::get<std::int64_t>(*source));
      return;
    }
  }
  // Past that check both sources hold positions, so std::get cannot throw here.
  const auto var_case = std::get<std::size_t>(var);
  const auto source = fmt("EXEC FLAMBEMENT on line {}", deck.exec_lines.flambement);
  if (cte) {
    // A variable load in tension has no critical multiplier: the eigenproblem over the constant
    // state has no mode (the strict table is empty) and the bisection finds no inertia flip.
    const auto cte_case = std::get<std::size_t>(*cte);
    out += fmt("_buckles = {}\n",
               deck_id_call(out, names, fmt("lambda: m.buckling_modes_two_state({}, {})", cte_case, var_case)));
    // The deck's factor has no cap: the bracket may grow as far as the table's eigenvalue lies.
    const auto call = deck_id_call(
        out, names, fmt("lambda: m.buckling_lambda_bisection({}, cte_case={}, lambda_max=1e300)", var_case, cte_case));
    // lam1 is None when _buckles is empty, which is the tension case described above.
    out += fmt("lam1 = {} if _buckles else None\n", finite_result(out, names, call, source));
    out += "print(\"critical buckling factor lambda_1 =\", lam1) if _buckles else print(\"no buckling load: the "
           "variable load is in tension over the constant load\")\n";
    names.bind(lam);
    return;
  }
  const auto loads = deck_id_call(out, names, fmt("lambda: m.buckling_loads({})", var_case));
  out += fmt("lam = {}\n", finite_result(out, names, loads, source));
  names.bind(lam);
  // r.modes limits how many loads are printed. lam[0] is the critical factor, or None when the
  // list is empty.
  out += fmt("print(\"buckling lambda (ascending):\", lam[:{}])\n", r.modes);
  out += "print(\"critical buckling factor lambda_1 =\", lam[0] if lam else None)\n";
}

// When count is given, it slices the printed frequencies and periods; without it every value is
// printed.
void emit_mode(std::string& out, const builder::Deck& deck, ScriptNames& names) {
  if (!deck.mode_request) return;
  const std::string slice = deck.mode_request->count ? fmt("[:{}]", *deck.mode_request->count) : "";
  out += "\n# EXEC MODE -- modal analysis (manual ch.10): [K]phi = omega^2 [M]phi, consistent mass from rho\n";
  // modal is passed to skip only on the early returns; the full path binds it after the analysis
  // call is written.
  if (left_out_as_changed(out, "EXEC MODE", deck.exec_lines.mode, deck.exec_lines.mode_changed_on)) {
    names.skip("modal", "EXEC MODE");
    return;
  }
  // Without a density the mass matrix is zero: the call could only fail and stop the script.
  if (!has_mass(deck.model)) {
    note_massless(out, "EXEC MODE", "modal analysis", "m.modal_analysis()");
    names.skip("modal", "EXEC MODE");
    return;
  }
  out += "modal = " + deck_id_call(out, names, "m.modal_analysis") + "\n";
  names.bind("modal");
  out += finite_result(out, names, "modal.frequencies() + modal.periods()",
                       fmt("EXEC MODE on line {}", deck.exec_lines.mode)) +
         "\n";
  out += "__brq_solves__.append((\"modal\", modal))\n";
  out += fmt("print(\"modal frequencies (Hz):\", modal.frequencies(){})\n", slice);
  out += fmt("print(\"modal periods (s):\", modal.periods(){})\n", slice);
}

}  // namespace brq_st1::emit
