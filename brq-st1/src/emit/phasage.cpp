// The staging sections: per PHASAGE block one Timeline that switches bars and supports on in
// their sequence, advances the clock, loads, tensions and labels states, then one staged run.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <set>
#include <unordered_map>
#include <variant>

#include "brq_model/number_text.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::emit {

using brq_model::fmt;

namespace {

// Produces, for example, "bars[1], bars[4]", in ascending id order because the ids come from a
// set.
std::string refs(const char* dict, const std::set<std::int64_t>& ids) {
  std::string out;
  for (const auto id : ids) out += fmt("{}{}[{}]", out.empty() ? "" : ", ", dict, id);
  return out;
}

// The ids of `ids` that `have` lacks, joined by ", ".
std::string missing(const std::vector<std::int64_t>& ids, const std::set<std::int64_t>& have) {
  std::string out;
  // Keeps the order of ids and any repeats, so a bar named twice is listed twice.
  for (const auto id : ids)
    if (!have.count(id)) out += (out.empty() ? "" : ", ") + std::to_string(id);
  return out;
}

// A reference the model cannot resolve would stop the script with a KeyError: it is left out.
void note_missing(std::string& out, std::int64_t block, const char* what, const std::string& ids) {
  // An empty id list writes nothing.
  if (!ids.empty())
    out += fmt("# NOTE: PHASAGE {} names {}(s) [{}] that the model does not have -- left out.\n", block, what, ids);
}

// Which bars and supports are on. Supports come on with the first active bar that ends at their node.
class Activation {
 public:
  // Every support starts off. ends_ maps each bar id to its two nodes; try_emplace keeps the first
  // bar when ids repeat.
  explicit Activation(const brq_model::Model& m) {
    for (const auto& s : m.supports) off_supports_.insert(s.node);
    for (const auto& b : m.bars) ends_.try_emplace(b.id, b.n1, b.n2);
  }

  // `tl.activate` of the model's bars not yet on and the supports they reach; empty when no bar is new.
  std::string activate(const std::vector<std::int64_t>& bars) {
    // The set drops bars already on, ids the model lacks, and duplicates, and it sorts what
    // remains.
    std::set<std::int64_t> fresh;
    for (const auto id : bars)
      if (!on_.count(id) && ends_.count(id)) fresh.insert(id);
    if (fresh.empty()) return {};
    std::set<std::int64_t> reached;
    for (const auto id : fresh) {
      on_.insert(id);
      const auto& [n1, n2] = ends_.at(id);
      for (const auto node : {n1, n2})
        if (off_supports_.erase(node)) reached.insert(node);
    }
    return fmt("tl.activate(bars=[{}], supports=[{}])\n", refs("bars", fresh), refs("nodes", reached));
  }

  const std::set<std::int64_t>& off_supports() const { return off_supports_; }

 private:
  std::set<std::int64_t> on_;
  std::set<std::int64_t> off_supports_;
  std::unordered_map<std::int64_t, std::pair<std::int64_t, std::int64_t>> ends_;
};

// Pairs words with values by position and writes only nonzero values, each prefixed ", ". For
// example, kNodal with {0, 5, 0, 0, 0, 0} gives ", fy=5". A NaN is not equal to 0, so it is
// written.
std::string keywords(const char* const* words, std::initializer_list<double> values) {
  std::string out;
  std::size_t k = 0;
  for (const double v : values) {
    if (v != 0.0) out += fmt(", {}={}", words[k], py_num(v));
    ++k;
  }
  return out;
}

// The node and bar ids of the model.
struct ModelIds {
  std::set<std::int64_t> nodes, bars;
  explicit ModelIds(const brq_model::Model& m) {
    for (const auto& n : m.nodes) nodes.insert(n.id);
    for (const auto& b : m.bars) bars.insert(b.id);
  }
};

// Each CHARG event gets its own PhaseLoads variable, filled row by row, then handed to tl.charg.
void emit_charg(std::string& out, std::int64_t block, const ModelIds& ids, const std::string& var,
                const builder::phase::Charg& charg) {
  static constexpr const char* kNodal[] = {"fx", "fy", "fz", "mx", "my", "mz"};
  static constexpr const char* kBar[] = {"wx", "wy", "wz"};
  out += var + " = brasquel.PhaseLoads()\n";
  for (const auto& row : charg.loads) {
    if (const auto* n = std::get_if<builder::phase_load::Noeud>(&row)) {
      if (!ids.nodes.count(n->node)) {
        note_missing(out, block, "node", std::to_string(n->node));
        continue;
      }
      out += fmt("{}.nodal_force(nodes[{}]{})\n", var, n->node, keywords(kNodal, {n->fx, n->fy, n->fz, n->mx, n->my, n->mz}));
      continue;
    }
    const auto& b = std::get<builder::phase_load::Barre>(row);
    // The row's fx, fy, fz are written as wx, wy, wz, and the same keywords go to every listed bar
    // the model has.
    const auto kw = keywords(kBar, {b.fx, b.fy, b.fz});
    note_missing(out, block, "bar", missing(b.bars, ids.bars));
    for (const auto id : b.bars)
      if (ids.bars.count(id)) out += fmt("{}.bar_uniform(bars[{}]{})\n", var, id, kw);
  }
  out += fmt("tl.charg({})\n", var);
}

double start_date(const builder::PhasageDef& block) {
  for (const auto& e : block.events)
    if (const auto* d = std::get_if<builder::phase::Date>(&e)) return std::isnan(d->t) ? 1.0 : std::max(d->t, 1.0);
  return 28.0;
}

// The initial activation: the first ACTIVER BARRE that names a bar, its position in the events;
// without one, every bar of the model and every support at once.
void emit_start(std::string& out, const builder::Deck& deck, const builder::PhasageDef& block, const ModelIds& ids,
                Activation& active, std::size_t& first) {
  // A first equal to the event count marks that no activation names a bar.
  first = block.events.size();
  for (std::size_t i = 0; i < block.events.size(); ++i) {
    const auto* a = std::get_if<builder::phase::ActiverBarres>(&block.events[i]);
    if (a && !a->bars.empty()) {
      first = i;
      break;
    }
  }
  // Everything comes on at once here without updating active. No event index exceeds first, so
  // emit_block then writes no later activation.
  if (first == block.events.size()) {
    std::set<std::int64_t> bars, supports;
    for (const auto& b : deck.model.bars) bars.insert(b.id);
    for (const auto& s : deck.model.supports) supports.insert(s.node);
    out += fmt("tl.activate(bars=[{}], supports=[{}])\n", refs("bars", bars), refs("nodes", supports));
    return;
  }
  const auto& bars = std::get<builder::phase::ActiverBarres>(block.events[first]).bars;
  out += active.activate(bars);
  note_missing(out, block.id, "bar", missing(bars, ids.bars));
  // The supports that no activation of the block will reach.
  Activation probe = active;
  for (const auto& e : block.events)
    if (const auto* a = std::get_if<builder::phase::ActiverBarres>(&e)) probe.activate(a->bars);
  if (!probe.off_supports().empty()) {
    std::string ids;
    for (const auto id : probe.off_supports()) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    out += fmt("# NOTE: PHASAGE {} switches on no bar at support node(s) [{}] -- those supports stay off.\n", block.id,
               ids);
  }
}

void emit_block(std::string& out, const builder::Deck& deck, const builder::PhasageDef& block, ScriptNames& names) {
  out += fmt("# ===== PHASAGE {} ({}) construction staging (manual ch.9) =====\n", block.id, py_str(block.title.value_or("")));
  std::vector<std::int64_t> concretes;
  // Concretes are collected in deck order, and the first one drives the staged solve.
  for (const auto& d : deck.material_defs)
    if (builder::has_time_law(d)) concretes.push_back(d.number);
  if (concretes.size() >= 2)
    out += fmt("# NOTE: multiple MATERIAU concretes; solve_phasage uses the first (concretes[{}]) as the time law -- "
               "scope per-material creep via each Concrete's material= id.\n",
               concretes.front());
  // t0 is both the clock's starting value and the start time passed to solve_phasage.
  const double t0 = start_date(block);
  out += "tl = brasquel.Timeline()\n";
  const ModelIds ids(deck.model);
  Activation active(deck.model);
  std::size_t first_activation = 0;
  emit_start(out, deck, block, ids, active, first_activation);
  double clock = t0;
  bool first_date = true;
  int loads = 0;
  for (std::size_t i = 0; i < block.events.size(); ++i) {
    const auto& event = block.events[i];
    if (const auto* a = std::get_if<builder::phase::ActiverBarres>(&event)) {
      // The activation at first_activation was already written by emit_start. Any ActiverBarres
      // event before it names no bar.
      if (i > first_activation) {
        out += active.activate(a->bars);
        note_missing(out, block.id, "bar", missing(a->bars, ids.bars));
      }
    } else if (const auto* d = std::get_if<builder::phase::Date>(&event)) {
      // Dates must strictly advance the clock. For example, DATE 10 followed by DATE 5 notes and
      // skips the 5. The first DATE is never noted, since it already set t0 and may equal it.
      if (d->t > clock) {
        out += fmt("tl.date({})\n", py_num(d->t));
        clock = d->t;
      } else if (!first_date) {
        out += fmt("# NOTE: PHASAGE {} DATE {} is not after the clock ({}) -- skipped.\n", block.id, py_num(d->t),
                   py_num(clock));
      }
      first_date = false;
    } else if (const auto* t = std::get_if<builder::phase::Tendre>(&event)) {
      emit_tendre(out, deck, block.id, *t);
    } else if (const auto* r = std::get_if<builder::phase::Relacher>(&event)) {
      emit_relacher(out, deck, *r);
    } else if (const auto* e = std::get_if<builder::phase::Etat>(&event)) {
      out += fmt("tl.etat({})\n", py_str(e->label));
    } else if (const auto* c = std::get_if<builder::phase::Charg>(&event)) {
      // CHARG variables are numbered ld_0, ld_1 and so on within a block; the counter restarts in
      // every block.
      emit_charg(out, block.id, ids, fmt("ld_{}", loads++), *c);
    }
  }
  // The solve and its result lines are written only when some concrete has a time law.
  if (concretes.empty()) {
    out += fmt("# NOTE: PHASAGE {} has no MATERIAU concrete to drive solve_phasage -- define a time-dependent material "
               "(MATERIAU block) to supply the creep/shrinkage law.\n",
               block.id);
  } else {
    out += fmt("phs = {}\n",
               deck_id_call(out, names,
                            fmt("lambda: m.solve_phasage(concretes[{}], {}, tl)", concretes.front(), py_num(t0))));
    out += "phs_res = phs.results()\n";
    out += "phs_labels = phs.etat_labels()\n";
    out += fmt("print(\"PHASAGE {} solved; etats:\", phs_labels)\n", block.id);
  }
  out += "\n";
}

}  // namespace

void emit_phasage(std::string& out, const builder::Deck& deck, ScriptNames& names) {
  // Each block writes its own Timeline into tl and its results into phs, phs_res and phs_labels,
  // so a later block reuses those script names.
  for (const auto& block : deck.phasage_defs) emit_block(out, deck, block, names);
}

}  // namespace brq_st1::emit
