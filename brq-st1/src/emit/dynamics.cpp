// The response-spectrum and time-history sections: modal combinations of the deck's spectral
// responses and the direct integrations of its ground motions.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "brq_model/number_text.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::emit {

using brq_model::fmt;

namespace {

// Indexed by model direction d (0, 1, 2), so only the notes print an axis letter rather than a
// number.
constexpr const char* kAxis[3] = {"x", "y", "z"};

// The single representative damping ratio of the modal (non-Rayleigh) sets; 5 % without any.
double modal_xi(std::string& out, const std::vector<builder::DampingDef>& sets) {
  // Stays empty until the first set with a nonzero kind; kind-0 sets are the Rayleigh ones that
  // emit_historique reads, so they are skipped here.
  std::optional<double> xi;
  bool noted = false;
  for (const auto& d : sets) {
    if (d.kind == 0) continue;
    // A set's ratio is ksi_or_mass weighted by its pond.
    const double v = d.ksi_or_mass * d.pond;
    if (!xi) {
      xi = v;
    } else if (std::abs(v - *xi) > 1e-9 && !noted) {
      out += "# NOTE: the deck's AMORTISSEMENT sets give different modal damping ratios (the legacy solver would form "
             "a per-mode strain-energy composite); the converter uses a single representative xi for the CQC.\n";
      noted = true;
    }
  }
  // With no modal set at all, 0.05 is returned and no note is written.
  return xi.value_or(0.05);
}

// Whether a sub-spectrum with this component code supplies model direction d. d 0 takes codes 0 or
// 1. d 1 takes 2 or 3 in a plane model and 0 or 2 otherwise. Any other d takes only 3.
bool serves(std::uint8_t component, int d, bool plane) {
  switch (d) {
    case 0: return component == 0 || component == 1;
    case 1: return plane ? component == 2 || component == 3 : component == 0 || component == 2;
    default: return component == 3;
  }
}

// Why Spectrum.table would refuse the points; empty when it accepts them.
std::string table_refusal(const builder::TableShape& table) {
  const auto& p = table.points;
  // Only the periods are checked, and equal neighbours pass; the first offending point found in
  // order is the one reported.
  for (std::size_t k = 0; k < p.size(); ++k) {
    if (!std::isfinite(p[k].first)) return fmt("period {} at point {} is not finite", py_num(p[k].first), k);
    if (k > 0 && p[k].first < p[k - 1].first)
      return fmt("periods decrease (point {} has period {} after {})", k, py_num(p[k].first), py_num(p[k - 1].first));
  }
  return {};
}

// Returns Python constructor text; a table is written point by point, and an EC8 shape picks its
// design or elastic form.
std::string spectrum_constructor(const builder::SpectrumComponent& c, double xi) {
  if (const auto* table = std::get_if<builder::TableShape>(&c.shape)) {
    std::string points;
    // Each point becomes a "(t, a)" tuple, comma-joined in deck order.
    for (const auto& [t, a] : table->points) points += fmt("{}({}, {})", points.empty() ? "" : ", ", py_num(t), py_num(a));
    return fmt("brasquel.Spectrum.table([{}])", points);
  }
  const auto& e = std::get<builder::Ec8Shape>(c.shape);
  if (e.design)
    return fmt("brasquel.Spectrum.ec8_design(ag={}, s={}, tb={}, tc={}, td={}, q={}, beta={})", py_num(e.ag),
               py_num(e.soil), py_num(e.tb), py_num(e.tc), py_num(e.td), py_num(e.q_or_eta), py_num(e.beta));
  // A q_or_eta of 1 (within 1e-12) is replaced by the damping correction sqrt(10/(5+100*xi)),
  // floored at 0.55. xi 0.05 gives 1, xi 0.02 gives about 1.195, and xi 0.3 gives about 0.534,
  // raised to 0.55. Any other value is passed through unchanged.
  const double eta =
      std::abs(e.q_or_eta - 1.0) <= 1e-12 ? std::max(std::sqrt(10.0 / (100.0 * xi + 5.0)), 0.55) : e.q_or_eta;
  return fmt("brasquel.Spectrum.ec8_elastic(ag={}, s={}, tb={}, tc={}, td={}, eta={})", py_num(e.ag), py_num(e.soil),
             py_num(e.tb), py_num(e.tc), py_num(e.td), py_num(eta));
}

// One weighted direction of a response. component points into deck.spectra, so it is valid only
// while the deck lives.
struct Direction {
  int d;
  double weight;
  const builder::SpectrumComponent* component;
};

// defined is shared across every response of the section, so a (spectre, direction) spectrum
// variable is written once and reused by later responses.
void emit_response(std::string& out, const builder::Deck& deck, std::int64_t id, std::size_t line, double xi,
                   std::set<std::pair<std::int64_t, int>>& defined, ScriptNames& names) {
  const auto& responses = deck.responses;
  const auto r = std::find_if(responses.begin(), responses.end(), [id](const auto& x) { return x.id == id; });
  if (r == responses.end()) {
    out += fmt("# NOTE: EXEC SPECTRE REPONSE {} references an undefined response -- skipped.\n", id);
    return;
  }
  const auto& spectra = deck.spectra;
  const auto s = std::find_if(spectra.begin(), spectra.end(), [&](const auto& x) { return x.id == r->spectre; });
  if (s == spectra.end()) {
    out += fmt("# NOTE: response {} references undefined SPECTRE {} -- skipped.\n", id, r->spectre);
    return;
  }
  // Only combination 2 selects CQC; 0 (LIN, noted below) and every other value fall to SRSS.
  const char* rule = r->combination == 2 ? "cqc" : "srss";
  if (r->combination == 0)
    out += fmt("# NOTE: response {} requested LIN modal combination; brasquel has no linear rule -- using SRSS.\n", id);
  const double weights[3] = {r->x, r->y, r->z};
  std::vector<int> axes;
  for (int d = 0; d < 3; ++d)
    if (weights[d] != 0.0 && !std::isnan(weights[d])) axes.push_back(d);
  if (axes.empty()) {
    out += fmt("# NOTE: response {} has no POND direction weight -- skipped.\n", id);
    return;
  }
  const bool plane = deck.model.option == brq_model::AnalysisOption::Plane;
  std::vector<Direction> dirs;
  for (const int d : axes) {
    const auto& comps = s->components;
    // The first sub-spectrum that serves the direction is used; later matches are ignored.
    const auto c = std::find_if(comps.begin(), comps.end(), [&](const auto& x) { return serves(x.direction, d, plane); });
    if (c == comps.end()) {
      out += fmt("# NOTE: SPECTRE {} declares no sub-spectrum for direction {}; the POND {} contribution of response {} "
                 "is skipped (a wrong-axis ordinate would be silently wrong).\n",
                 r->spectre, kAxis[d], kAxis[d], id);
      continue;
    }
    dirs.push_back({d, weights[d], &*c});
  }
  // The whole response goes when one table cannot be built: a partial sum would read as complete.
  for (const auto& dir : dirs) {
    // Only table shapes can be refused here; EC8 shapes always pass.
    const auto* table = std::get_if<builder::TableShape>(&dir.component->shape);
    const auto reason = table ? table_refusal(*table) : std::string();
    if (reason.empty()) continue;
    out += fmt("# NOTE: SPECTRE {} dir {} is a table whose {}; Spectrum.table refuses it -- response {} skipped.\n",
               r->spectre, kAxis[dir.d], reason, id);
    return;
  }
  std::vector<std::string> terms;
  for (const auto& dir : dirs) {
    const auto var = fmt("spectrum_{}_{}", name_id(r->spectre), dir.d);
    // insert reports true only the first time, so the note and the constructor are emitted once
    // per spectre and direction.
    if (defined.insert({r->spectre, dir.d}).second) {
      if (dir.component->nonstandard)
        out += fmt("# NOTE: SPECTRE {} dir {} uses a non-default ALPHA / a 4th corner / the VERTICAL (alpha 3, no soil "
                   "S) convention brasquel's ec8_* cannot represent exactly.\n",
                   r->spectre, kAxis[dir.d]);
      out += fmt("{} = {}\n", var, spectrum_constructor(*dir.component, xi));
    }
    // _r{d} is overwritten by each response, so its term is captured at once in terms.
    out += fmt("_r{} = modal.response_spectrum({}, {}, xi=xi_resp, rule=\"{}\")\n", dir.d, dir.d, var, rule);
    terms.push_back(fmt("{}*_r{}[0]", py_num(dir.weight), dir.d));
  }
  // terms is empty when every weighted direction lacked a sub-spectrum.
  if (terms.empty()) return;
  // SRSS through math.hypot, which scales before squaring: a square of a weighted response may pass
  // the largest double where their root does not.
  const bool srss = r->combination == 1;
  if (srss) import_math(out, names);
  std::string expr;
  // Directions are joined by ", " inside hypot for combination 1, and by " + " otherwise. Weights
  // 1 and 0.3 give math.hypot(1*_r0[0], 0.3*_r1[0]) or 1*_r0[0] + 0.3*_r1[0].
  for (const auto& t : terms) expr += (expr.empty() ? "" : srss ? ", " : " + ") + t;
  if (srss) expr = "math.hypot(" + expr + ")";
  // The label names the response and its EXEC line, so a non-finite result can be traced back to
  // the deck.
  out += fmt("resp_base[{}] = {}\n", id,
             finite_result(out, names, expr, fmt("SPECTRE {} REPONSE (EXEC SPECTRE REPONSE on line {})", id, line)));
  out += fmt("print(\"response {} base shear (spectre {}, {}):\", resp_base[{}])\n", id, r->spectre, rule, id);
}

}  // namespace

// Writes the section only when the deck requests spectrum responses. Each response goes through
// emit_response with one shared damping ratio and one set of defined spectra.
void emit_spectre_reponse(std::string& out, const builder::Deck& deck, ScriptNames& names) {
  if (deck.spectre_responses.empty()) return;
  out += "\n# ===== EXEC SPECTRE REPONSE -- modal response-spectrum combination (manual s.10.5-10.6) =====\n";
  const char* section = "EXEC SPECTRE REPONSE";
  // resp_base is marked as belonging to this section before any early return; it is bound only
  // once the modal results are known to be readable.
  names.skip("resp_base", section);
  // Without an EXEC MODE the section runs the modal analysis itself.
  if (!deck.mode_request && !has_mass(deck.model)) {
    // With no mode request and no mass there is nothing to analyse, so modal is also marked
    // skipped for later readers.
    note_massless(out, section, "modal analysis", "m.modal_analysis()");
    names.skip("modal", section);
    return;
  }
  if (!deck.mode_request) {
    // Goes through deck_id_call so a solver error names deck ids; the first call also writes the
    // helper and the re import into the script.
    out += "modal = " + deck_id_call(out, names, "m.modal_analysis") + "\n";
    names.bind("modal");
    // The first recorded response line labels the analysis; with none recorded, the label uses 0.
    const auto line = deck.exec_lines.responses.empty() ? 0 : deck.exec_lines.responses.front();
    out += finite_result(out, names, "modal.frequencies() + modal.periods()",
                         fmt("the modal analysis of EXEC SPECTRE REPONSE on line {}", line)) +
           "\n";
  }
  // If modal cannot be read, the section stops here, after the header and possibly the analysis
  // have been written.
  if (!names.read(out, "modal", section)) return;
  names.bind("resp_base");
  const double xi = modal_xi(out, deck.damping_sets);
  out += fmt("xi_resp = {}\n", py_num(xi));
  out += "resp_base = {}\n";
  std::set<std::pair<std::int64_t, int>> defined;
  const auto& lines = deck.exec_lines.responses;
  // Response k takes EXEC line k; responses beyond the recorded lines get 0.
  for (std::size_t k = 0; k < deck.spectre_responses.size(); ++k)
    emit_response(out, deck, deck.spectre_responses[k], k < lines.size() ? lines[k] : 0, xi, defined, names);
}

namespace {

// Code 1 is linear, 2 is hht, and any other value is the average scheme.
const char* scheme_word(std::uint32_t scheme) {
  switch (scheme) {
    case 1: return "linear";
    case 2: return "hht";
    default: return "average";
  }
}

// The model direction each ground-motion column drives: a plane model's vertical axis is y, so
// there the vertical AZ moves y (as the spectra's vertical component does), unless AY is given too.
std::array<std::optional<int>, 3> motion_axes(std::string& out, const builder::Accelerogram& acc, bool plane) {
  // A column moves when any sample in it is nonzero.
  const auto moves = [&](int c) {
    return std::any_of(acc.samples.begin(), acc.samples.end(), [c](const auto& s) { return s[c] != 0.0; });
  };
  std::array<std::optional<int>, 3> axes;
  for (int c = 0; c < 3; ++c)
    if (moves(c)) axes[c] = c;
  // Outside a plane model, or with no AZ motion, each moving column drives its own axis.
  if (!plane || !axes[2]) return axes;
  // In a plane model AZ never drives z. It is dropped when AY moves too, and otherwise it drives y
  // (direction 1).
  axes[2].reset();
  if (axes[1])
    out += fmt("# NOTE: accelerogram {} gives both AY and AZ; a plane model has one vertical axis (y), so AY drives "
               "it and AZ is not integrated.\n",
               acc.id);
  else
    axes[2] = 1;
  return axes;
}

void emit_history(std::string& out, const builder::Accelerogram& acc, double alpha, double beta, bool plane,
                  std::size_t line, ScriptNames& names) {
  const auto a = acc.id;
  const auto axes = motion_axes(out, acc, plane);
  std::vector<std::pair<int, int>> dirs;  // (model direction, ground-motion column), ascending direction
  for (int c = 0; c < 3; ++c)
    if (axes[c]) dirs.emplace_back(*axes[c], c);
  // Sorting by direction keeps the _a/_f names and the force sum in ascending axis order, even
  // when AZ was moved onto y.
  std::sort(dirs.begin(), dirs.end());
  if (dirs.empty()) {
    out += fmt("# NOTE: accelerogram {} has an all-zero ground motion -- nothing to integrate.\n", a);
    return;
  }
  if (acc.dt <= 0.0) {
    out += fmt("# NOTE: accelerogram {} has no positive PAS_TEMPS (dt={}); the time history is not emitted (a zero "
               "step would freeze the response).\n",
               a, py_num(acc.dt));
    return;
  }
  const double hht = acc.scheme == 2 ? acc.alpha : 0.0;
  // Written as a negation so that a NaN alpha is refused as well. Non-HHT schemes carry 0, which
  // always passes.
  if (!(hht >= -1.0 / 3.0 && hht <= 0.0)) {
    out += fmt("# NOTE: accelerogram {} has METHODE 3 ALPHA {} outside [-1/3, 0], where time_history refuses the HHT "
               "scheme; the time history is not emitted.\n",
               a, py_num(hht));
    return;
  }
  const char* scheme = scheme_word(acc.scheme);
  out += fmt("# accelerogram {}: dt={}, scheme={}, Rayleigh C = {}*M + {}*K\n", a, py_num(acc.dt), scheme, py_num(alpha),
             py_num(beta));
  for (const auto& [d, c] : dirs) {
    std::string values;
    // Each ground-motion sample is scaled by the accelerogram's pond before it is written.
    for (const auto& s : acc.samples) values += (values.empty() ? "" : ", ") + py_num(acc.pond * s[c]);
    out += fmt("_a{} = [{}]\n", d, values);
    out += fmt("_f{} = m.seismic_force({}, _a{})\n", d, d, d);
  }
  const auto force = fmt("force_{}", name_id(a));
  if (dirs.size() == 1) {
    out += fmt("{} = _f{}\n", force, dirs[0].first);
  } else {
    std::string items;
    for (const auto& dir : dirs) items += fmt("{}_f{}[k]", items.empty() ? "" : ", ", dir.first);
    // With several directions, each step k's force vectors are summed entry by entry. zip stops at
    // the shortest vector.
    out += fmt("{} = [[sum(v) for v in zip({})] for k in range(len(_f{}))]\n", force, items, dirs[0].first);
  }
  // _n is the length of the first step's force vector; it sizes the zero initial displacement and
  // velocity lists.
  out += fmt("_n = len({}[0])\n", force);
  const auto n = name_id(a);
  // Built as a lambda so that deck_id_call invokes it inside its try and can rename the node and
  // bar numbers in errors.
  const auto history = fmt("lambda: m.time_history({}, {}, [0.0]*_n, [0.0]*_n, ({}, {}), \"{}\", {})", py_num(acc.dt),
                           force, py_num(alpha), py_num(beta), scheme, py_num(hht));
  out += fmt("(u_{}, v_{}, a_{}, e_{}) = {}\n", n, n, n, n, deck_id_call(out, names, history));
  out += fmt("__brq_solves__.append((\"time_history\", u_{}))\n", n);
  // The peak is the largest absolute displacement over all steps and entries; it is 0.0 when there
  // are none.
  out += fmt("th_results[{}] = {}\n", a,
             finite_result(out, names, fmt("max((abs(x) for step in u_{} for x in step), default=0.0)", n),
                           fmt("accelerogram {} (EXEC HISTORIQUE on line {})", a, line)));
  out += fmt("print(\"accelerogram {} peak |displacement|:\", th_results[{}])\n", a, a);
}

}  // namespace

// An absent list means no EXEC HISTORIQUE; an empty list runs every accelerogram in deck order.
void emit_historique(std::string& out, const builder::Deck& deck, ScriptNames& names) {
  if (!deck.historique_accels) return;
  const auto& listed = *deck.historique_accels;
  const auto& all = deck.accelerograms;
  std::vector<const builder::Accelerogram*> runs;
  std::string missing;
  // Listed ids resolve to the first accelerogram with that id; ids with no match are collected for
  // a single note.
  for (const auto id : listed) {
    const auto it = std::find_if(all.begin(), all.end(), [id](const auto& x) { return x.id == id; });
    if (it != all.end())
      runs.push_back(&*it);
    else
      missing += (missing.empty() ? "" : ", ") + std::to_string(id);
  }
  if (listed.empty())
    for (const auto& acc : all) runs.push_back(&acc);
  out += "\n# ===== EXEC HISTORIQUE -- linear-elastic time history (manual s.10.7-10.8) =====\n";
  out += "th_results = {}\n";
  // th_results is bound even when nothing later runs, so later sections can read it.
  names.bind("th_results");
  // The ids that were found still run below.
  if (!missing.empty())
    out += fmt("# NOTE: EXEC HISTORIQUE references undefined accelerogram(s) [{}] -- analysis skipped.\n", missing);
  if (runs.empty()) return;
  if (!has_mass(deck.model)) {
    note_massless(out, "EXEC HISTORIQUE", "time history", "m.time_history()");
    return;
  }
  double alpha = 0.0, beta = 0.0;
  const auto& sets = deck.damping_sets;
  // The first kind-0 set supplies alpha and beta, each weighted by pond, and all accelerograms
  // share them.
  const auto rayleigh = std::find_if(sets.begin(), sets.end(), [](const auto& d) { return d.kind == 0; });
  if (rayleigh != sets.end()) {
    alpha = rayleigh->ksi_or_mass * rayleigh->pond;
    beta = rayleigh->stiffness * rayleigh->pond;
  } else {
    out += "# NOTE: no AUTOMATIQUE (Rayleigh) AMORTISSEMENT set found; the time history runs undamped (alpha=beta=0). "
           "The legacy solver requires structural damping for a forced/seismic history.\n";
  }
  const bool plane = deck.model.option == brq_model::AnalysisOption::Plane;
  // Every accelerogram is labelled with the single EXEC HISTORIQUE line.
  for (const auto* acc : runs) emit_history(out, *acc, alpha, beta, plane, deck.exec_lines.historique, names);
}

}  // namespace brq_st1::emit
