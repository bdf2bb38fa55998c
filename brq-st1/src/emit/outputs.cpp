// The SORTIE banners and the RESU prints: each RESU line reads the script's own results by the
// position its load case has in the model the script solves.
#include <algorithm>
#include <optional>
#include <unordered_set>

#include "brq_model/number_text.hpp"
#include "brq_output/evaluator.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::emit {

using brq_model::fmt;
using brq_output::ir::ItemKind;
using brq_output::ir::Selector;

// Returns the index of the first load case whose id matches, which is the case argument the
// script's result calls take. Returns nullopt when the solved model lacks the id. The search is
// linear.
std::optional<std::size_t> case_position(const brq_model::Model& solved, std::int64_t id) {
  const auto& cases = solved.load_cases;
  const auto it = std::find_if(cases.begin(), cases.end(), [id](const auto& c) { return c.id == id; });
  if (it == cases.end()) return std::nullopt;
  return static_cast<std::size_t>(it - cases.begin());
}

namespace {

// The script's result names, by component position: the strict tables' DX..RZ and N..Mz.
constexpr const char* kDofWords[] = {"dx", "dy", "dz", "rx", "ry", "rz"};
// Both word tables are indexed by the component positions that View::shown holds.
constexpr const char* kForceWords[] = {"n", "ty", "tz", "mx", "my", "mz"};

// Collects ids in container order, keeping any repeats.
template <class Items>
std::vector<std::int64_t> ids_of(const Items& items) {
  std::vector<std::int64_t> out;
  out.reserve(items.size());
  for (const auto& x : items) out.push_back(x.id);
  return out;
}

// The ids a RESU item selects among the solved model's nodes or bars, as Selector::resolve gives
// them. The model's tables are made once per script, and each only when an item first needs it,
// so a view costs what it shows, not the size of the model.
class OutputModelIds {
 public:
  // Keeps a reference, so the model must outlive this object.
  explicit OutputModelIds(const brq_model::Model& m) : model_(m) {}

  std::vector<std::int64_t> nodes(const Selector& selector) { return select(nodes_, model_.nodes, selector); }
  std::vector<std::int64_t> bars(const Selector& selector) { return select(bars_, model_.bars, selector); }

 private:
  struct Table {
    // Filled only for an "all" selector and returned as a copy on each call.
    std::optional<std::vector<std::int64_t>> ordered;  // creation order, repeats included
    // Filled only for listed selectors, as a membership set the selector queries.
    std::optional<std::unordered_set<std::int64_t>> held;
  };

  template <class Items>
  static std::vector<std::int64_t> select(Table& table, const Items& items, const Selector& selector) {
    if (selector.all) {
      if (!table.ordered) table.ordered = ids_of(items);
      return *table.ordered;
    }
    if (!table.held) {
      table.held.emplace();
      table.held->reserve(items.size());
      for (const auto& x : items) table.held->insert(x.id);
    }
    // The selector receives a membership test over the model's ids; the ids it returns are what
    // gets printed.
    return selector.listed([&held = *table.held](std::int64_t id) { return held.contains(id); });
  }

  const brq_model::Model& model_;
  Table nodes_, bars_;
};

void note_unsolved(std::string& out, const std::string& label, const char* what) {
  out += fmt("# NOTE: RESU {} for {} needs a result the converter does not build (only a CHARG solve is emitted); "
             "reproduce it from `res` once you build that source.\n",
             label, what);
}

// One RESU view as the items need it. position is empty for any source other than a CHARG case the
// solved model has.
struct View {
  std::string label;
  std::optional<std::size_t> position;  // the solved load case, when the script has it
  std::vector<std::size_t> shown;       // the components the strict tables show for this model
};

void emit_item(std::string& out, const builder::Deck& deck, OutputModelIds& model_ids, const ScriptNames& names,
               const View& v, const brq_output::ir::ResuItem& item) {
  // The 0 fallback is never printed, because the result-reading cases return with a note first
  // when position is empty.
  const auto p = v.position.value_or(0);
  switch (item.kind) {
    case ItemKind::Noeud:
    case ItemKind::Appui: {
      const bool node = item.kind == ItemKind::Noeud;
      if (!v.position) return note_unsolved(out, v.label, node ? "NOEUD displacements" : "APPUI reactions");
      const char* call = node ? "node_disp" : "reaction";
      for (const auto id : model_ids.nodes(item.selector)) {
        std::string items;
        // Each shown component adds a name and value pair to the print call. For example, shown
        // {0, 2} on node 5 gives "dx", res.node_disp(nodes[5], "dx", p), "dz", ….
        for (const auto k : v.shown)
          items += fmt("{}\"{}\", res.{}(nodes[{}], \"{}\", {})", items.empty() ? "" : ", ", kDofWords[k], call, id,
                       kDofWords[k], p);
        out += fmt("print(\"RESU {} {} {} {}:\", {})\n", v.label, node ? "NOEUD" : "APPUI", id,
                   node ? "disp" : "reaction", items);
      }
      return;
    }
    case ItemKind::Barre:
      if (!v.position) return note_unsolved(out, v.label, "BARRE forces");
      for (const auto id : model_ids.bars(item.selector))
        for (const auto& [end, x] : {std::pair{"origin", "0.0"}, std::pair{"end", "1.0"}}) {
          std::string items;
          for (const auto k : v.shown)
            items += fmt("{}\"{}\", res.bar_force_at(bars[{}], \"{}\", {}, {})", items.empty() ? "" : ", ", kForceWords[k],
                         id, kForceWords[k], x, p);
          out += fmt("print(\"RESU {} BARRE {} effort @{}:\", {})\n", v.label, id, end, items);
        }
      return;
    case ItemKind::Cable:
      out += "# NOTE: RESU CABLE (tendon tension/stress/loss) -- the converted model has no prestress; build the cable "
             "result surface to extract it.\n";
      return;
    case ItemKind::Mode:
      // The MODE, SPECTRE, HISTORIQUE and FLAMBEMENT lines are written only when names.read
      // returns true for the script variable they print.
      if (names.read(out, "modal", "RESU MODE")) out += "print(\"RESU MODE frequencies (Hz):\", modal.frequencies())\n";
      return;
    case ItemKind::Spectre: {
      if (!names.read(out, "resp_base", "RESU SPECTRE")) return;
      // SPECTRE selects among the deck's response ids, not the model's. When nothing is selected,
      // the whole resp_base is printed instead.
      const auto ids = item.selector.resolve(ids_of(deck.responses));
      for (const auto id : ids) out += fmt("print(\"RESU SPECTRE {} base shear:\", resp_base.get({}))\n", id, id);
      if (ids.empty()) out += "print(\"RESU SPECTRE base shears:\", resp_base)\n";
      return;
    }
    case ItemKind::Historique:
      if (names.read(out, "th_results", "RESU HISTORIQUE"))
        out += "print(\"RESU HISTORIQUE peak |displacement| per accelerogram:\", th_results)\n";
      return;
    case ItemKind::Flambement:
      if (names.read(out, "lam", "RESU FLAMBEMENT")) out += "print(\"RESU FLAMBEMENT lambda:\", lam)\n";
      return;
  }
}

}  // namespace

void emit_outputs(std::string& out, const builder::Deck& deck, const brq_model::Model& solved, const ScriptNames& names) {
  // A deck with neither SORTIE names nor RESU views gets no section, not even the banner.
  if (deck.sortie_names.empty() && deck.resu_views.empty()) return;
  out += "\n# ===== SORTIE / RESU output (manual s.13) =====\n";
  for (const auto& name : deck.sortie_names)
    out += name.empty() ? "print(\"=== SORTIE ===\")\n" : fmt("print(\"=== SORTIE: {} ===\")\n", escape_text(name));
  // Shown components depend only on the solved model's option, so they are computed once and
  // shared by every view.
  const auto shown = brq_output::evaluator::shown_components(solved.option);
  // A single OutputModelIds serves all views, so each id table is built at most once per script.
  OutputModelIds model_ids(solved);
  for (const auto& view : deck.resu_views) {
    // A view without a source is labelled "(dynamics)". A source other than Charg gets a label but
    // no position, so its node, support and bar items only write the unsolved note.
    View v{"(dynamics)", std::nullopt, shown};
    if (view.source) {
      const auto [source, number] = *view.source;
      v.label = fmt("{} {}", brq_output::ir::source_word(source), number);
      if (source == brq_output::ir::ResuSource::Charg) v.position = case_position(solved, number);
    }
    out += fmt("# RESU {}\n", v.label);
    for (const auto& item : view.items) emit_item(out, deck, model_ids, names, v, item);
  }
}

}  // namespace brq_st1::emit
