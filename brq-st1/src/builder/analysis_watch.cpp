// The structure each analysis of a deck read, compared with the structure after the commands that
// follow it.
#include "brq_st1/analysis_watch.hpp"

#include <unordered_map>
#include <unordered_set>

#include "brq_st1/self_weight.hpp"

namespace brq_st1::builder {

namespace {

// The records named by the bars (sections or materials; the first record of an id is the one used)
// are equal on both sides.
template <typename Record>
bool same_named_records(const std::vector<Record>& a, const std::vector<Record>& b, const std::vector<brq_model::Bar>& bars,
                        brq_model::Id brq_model::Bar::*field) {
  const auto first_by_id = [](const std::vector<Record>& records) {
    std::unordered_map<brq_model::Id, const Record*> at;
    for (const auto& r : records) at.try_emplace(r.id, &r);
    return at;
  };
  const auto in_a = first_by_id(a);
  const auto in_b = first_by_id(b);
  for (const auto& bar : bars) {
    const auto ia = in_a.find(bar.*field);
    const auto ib = in_b.find(bar.*field);
    const bool has_a = ia != in_a.end(), has_b = ib != in_b.end();
    if (has_a != has_b || (has_a && !(*ia->second == *ib->second))) return false;
  }
  return true;
}

}  // namespace

brq_model::ModelStructure active_structure(const brq_model::ModelStructure& whole, const ActiveParts& parts) {
  brq_model::ModelStructure sub;
  sub.sections = whole.sections;
  sub.materials = whole.materials;
  sub.cable_elements = whole.cable_elements;
  sub.warping_sections = whole.warping_sections;
  sub.option = whole.option;
  std::unordered_set<brq_model::Id> node_set;
  for (const auto& bar : whole.bars) {
    if (!parts.bars.count(bar.id)) continue;
    sub.bars.push_back(bar);
    node_set.insert(bar.n1);
    node_set.insert(bar.n2);
  }
  for (const auto& node : whole.nodes)
    if (node_set.count(node.id)) sub.nodes.push_back(node);
  for (const auto& s : whole.supports)
    if (node_set.count(s.node) && (parts.supports.empty() || parts.supports.count(s.node))) sub.supports.push_back(s);
  return sub;
}

bool same_analysed_structure(const brq_model::ModelStructure& a, const brq_model::ModelStructure& b) {
  if (a.option != b.option || a.nodes != b.nodes || a.bars != b.bars || a.supports != b.supports ||
      a.cable_elements != b.cable_elements || a.warping_sections != b.warping_sections)
    return false;
  if (!same_named_records(a.sections, b.sections, a.bars, &brq_model::Bar::section) ||
      !same_named_records(a.materials, b.materials, a.bars, &brq_model::Bar::material))
    return false;
  const auto ga = self_weight_gravity(a), gb = self_weight_gravity(b);
  return ga.g == gb.g && ga.agree == gb.agree;
}

AnalysisWatch::Handle AnalysisWatch::started(std::string verb, std::size_t line,
                                             const brq_model::ModelStructure& current, std::optional<ActiveParts> part) {
  if (!snapshot_) snapshot_ = current;
  const Handle h = analyses_.size();
  analyses_.push_back(Analysis{std::move(verb), line, std::move(part), std::nullopt, false});
  unchanged_.push_back(h);
  return h;
}

AnalysisWatch::Comparison AnalysisWatch::compare(const brq_model::ModelStructure& current, std::size_t line) {
  if (!snapshot_ || same_analysed_structure(*snapshot_, current)) return {};
  Comparison out{true, {}};
  std::vector<Handle> still;
  for (const Handle h : unchanged_) {
    auto& a = analyses_[h];
    // A phase read only its active part, which a change elsewhere leaves as it was.
    if (a.part && same_analysed_structure(active_structure(*snapshot_, *a.part), active_structure(current, *a.part))) {
      still.push_back(h);
      continue;
    }
    a.changed_on = line;
    if (a.read) out.read_before.push_back(h);
  }
  unchanged_ = std::move(still);
  if (unchanged_.empty()) snapshot_.reset();
  else snapshot_ = current;
  return out;
}

bool AnalysisWatch::read(Handle h) {
  auto& a = analyses_[h];
  a.read = true;
  return a.changed_on.has_value();
}

}  // namespace brq_st1::builder
