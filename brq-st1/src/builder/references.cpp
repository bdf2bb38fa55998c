// The end-of-deck check of the records that name nodes: a bar, a support or a load on a node the
// deck never defines would stop the script with a bare KeyError. (A load on a bar the model lacks,
// a dropped bar's included, is left out by the script emitter.)
#include <algorithm>
#include <optional>
#include <unordered_set>

#include "brq_model/number_text.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using brq_model::Id;
using brq_model::fmt;

namespace {

// One record to drop: its lexer line, the strict error and the lenient note (without the line).
struct Dangling {
  std::size_t line = 0;
  std::string context, message, note;
};

// The node a load is applied at: nodal forces and imposed support displacements.
std::optional<Id> node_of(const brq_model::Load& load) {
  return std::visit(
      [](const auto& l) -> std::optional<Id> {
        if constexpr (requires { l.node; }) return l.node;
        else return std::nullopt;
      },
      load);
}

std::size_t line_of(const std::unordered_map<Id, std::size_t>& lines, Id id) {
  const auto it = lines.find(id);
  return it == lines.end() ? 0 : it->second;
}

}  // namespace

void Builder::place_loads(std::size_t case_at) {
  if (load_lines.size() <= case_at) load_lines.resize(case_at + 1);
  load_lines[case_at].resize(model.model.load_cases[case_at].loads.size(), line.value_or(0));
}

void Builder::check_references() {
  auto& m = model.model;
  std::unordered_set<Id> nodes;
  for (const auto& n : m.nodes) {
    interrupt_poll_.tick();
    nodes.insert(n.id);
  }
  std::vector<Dangling> found;
  const auto undefined = [&](Id node) { return !nodes.count(node); };

  std::unordered_set<Id> dropped_bars;
  for (const auto& b : m.bars) {
    interrupt_poll_.tick();
    if (!undefined(b.n1) && !undefined(b.n2)) continue;
    const Id missing = undefined(b.n1) ? b.n1 : b.n2;
    found.push_back({line_of(bar_lines, b.id), "barre",
                     fmt("bar {} names node {}, which the deck does not define", b.id, missing),
                     fmt("bar {} names node {}, which the deck does not define -- the bar is skipped", b.id, missing)});
    dropped_bars.insert(b.id);
  }
  for (const auto& s : m.supports) {
    if (!undefined(s.node)) continue;
    found.push_back({line_of(support_lines, s.node), "appui",
                     fmt("support on node {}, which the deck does not define", s.node),
                     fmt("APPUI names node {}, which the deck does not define -- the support is skipped", s.node)});
  }
  std::vector<std::vector<bool>> dropped_loads(m.load_cases.size());
  for (std::size_t k = 0; k < m.load_cases.size(); ++k) {
    const auto& lc = m.load_cases[k];
    dropped_loads[k].assign(lc.loads.size(), false);
    for (std::size_t i = 0; i < lc.loads.size(); ++i) {
      interrupt_poll_.tick();
      const auto node = node_of(lc.loads[i]);
      if (!node || !undefined(*node)) continue;
      const std::size_t at = k < load_lines.size() && i < load_lines[k].size() ? load_lines[k][i] : 0;
      found.push_back({at, "charg", fmt("load case {} names node {}, which the deck does not define", lc.id, *node),
                       fmt("load case {} names node {}, which the deck does not define -- the load is skipped",
                           lc.id, *node)});
      dropped_loads[k][i] = true;
    }
  }
  if (found.empty()) return;
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
  if (!lenient) {
    line = found.front().line;
    throw BuildError::malformed(found.front().context, found.front().message);
  }
  for (const auto& d : found) record_note(fmt("line {}: {}", deck_line(d.line), d.note));
  std::erase_if(m.bars, [&](const brq_model::Bar& b) { return dropped_bars.count(b.id) > 0; });
  std::erase_if(m.supports, [&](const brq_model::Support& s) { return undefined(s.node); });
  for (std::size_t k = 0; k < m.load_cases.size(); ++k) {
    auto& loads = m.load_cases[k].loads;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < loads.size(); ++i)
      if (!dropped_loads[k][i]) loads[kept++] = std::move(loads[i]);
    loads.resize(kept);
  }
  model.reindex();
}

}  // namespace brq_st1::builder
