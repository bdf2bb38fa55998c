// The structure each analysis of a deck read, compared with the structure after the commands that
// follow it.
#include "brq_st1/analysis_watch.hpp"

#include <algorithm>
#include <set>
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
  // Maps each id to its first record: try_emplace keeps the earlier entry when an id repeats, so
  // for records id 3 (A) then id 3 (B) the map holds A. The pointers point into the caller's
  // vectors, which must outlive the maps.
  const auto first_by_id = [](const std::vector<Record>& records) {
    std::unordered_map<brq_model::Id, const Record*> at;
    for (const auto& r : records) at.try_emplace(r.id, &r);
    return at;
  };
  const auto in_a = first_by_id(a);
  const auto in_b = first_by_id(b);
  // Only ids that some bar of `a` names are compared, so records no bar names may differ freely.
  // An id found on one side only makes the sides differ.
  for (const auto& bar : bars) {
    const auto ia = in_a.find(bar.*field);
    const auto ib = in_b.find(bar.*field);
    const bool has_a = ia != in_a.end(), has_b = ib != in_b.end();
    if (has_a != has_b || (has_a && !(*ia->second == *ib->second))) return false;
  }
  return true;
}

}  // namespace

// Keeps the bars listed in parts.bars in whole's order, the nodes their ends name, and the
// supports on those nodes. An empty parts.supports keeps every support on a kept node; a non-empty
// one keeps only the nodes it lists. Sections, materials, cable elements, warping sections and the
// option are copied whole.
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

// The lists are compared whole and in order, so an equal list in another order counts as changed.
bool same_analysed_structure(const brq_model::ModelStructure& a, const brq_model::ModelStructure& b) {
  if (a.option != b.option || a.nodes != b.nodes || a.bars != b.bars || a.supports != b.supports ||
      a.cable_elements != b.cable_elements || a.warping_sections != b.warping_sections)
    return false;
  // Reached only when a.bars == b.bars, so a's bars name the same section and material ids on both
  // sides.
  if (!same_named_records(a.sections, b.sections, a.bars, &brq_model::Bar::section) ||
      !same_named_records(a.materials, b.materials, a.bars, &brq_model::Bar::material))
    return false;
  // Equal records can still give a different self-weight gravity, so the gravity and its agree
  // flag are compared last.
  const auto ga = self_weight_gravity(a), gb = self_weight_gravity(b);
  return ga.g == gb.g && ga.agree == gb.agree;
}

namespace {

// The first record of `id` (the one the model uses): through the builder's index, which a record
// erased and appended again can leave pointing at another record, then by a scan.
template <typename Record>
std::optional<Record> first_record(const std::vector<Record>& records, const Record* indexed, brq_model::Id id) {
  // The index is trusted only when the record it points at carries the requested id. Otherwise a
  // linear scan returns the first match, or nullopt when the id is absent.
  if (indexed && indexed->id == id) return *indexed;
  const auto it = std::find_if(records.begin(), records.end(), [id](const Record& r) { return r.id == id; });
  if (it == records.end()) return std::nullopt;
  return *it;
}

// A null pointer gives nullopt, so a missing record compares as absent rather than failing.
template <typename Record>
std::optional<Record> copied(const Record* record) {
  if (!record) return std::nullopt;
  return *record;
}

// Each id of `edited` that `read` holds names the same record (or none) as it did.
template <typename Record, typename Lookup>
bool same_where_edited(const std::map<brq_model::Id, std::optional<Record>>& read,
                       const std::set<brq_model::Id>& edited, Lookup&& lookup) {
  // Ids edited but never read are ignored. An id read as absent that now exists counts as changed,
  // as does one that vanished or now holds different values.
  for (const auto id : edited) {
    const auto it = read.find(id);
    if (it != read.end() && lookup(id) != it->second) return false;
  }
  return true;
}

}  // namespace

// Records, for each bar of the part, the bar itself (nullopt if unknown), each end node once, the
// supports at those nodes under the same parts.supports filter, and the first section and material
// each bar names. A bar that does not exist adds nothing else.
PhaseStructure phase_structure(brq_model::ModelBuilder& current, const ActiveParts& parts) {
  const auto& whole = current.model;
  const auto section = [&](brq_model::Id id) { return first_record(whole.sections, current.find_section(id), id); };
  const auto material = [&](brq_model::Id id) { return first_record(whole.materials, current.find_material(id), id); };
  PhaseStructure out;
  for (const auto id : parts.bars) {
    const auto bar = copied(current.find_bar(id));
    out.bars.emplace(id, bar);
    if (!bar) continue;
    for (const auto node : {bar->n1, bar->n2}) {
      // A node shared by two bars is recorded once, and its support is looked up only on that
      // first visit.
      if (out.nodes.contains(node)) continue;
      out.nodes.emplace(node, copied(current.find_node(node)));
      if (parts.supports.empty() || parts.supports.count(node))
        out.supports.emplace(node, copied(current.find_support(node)));
    }
    if (!out.sections.contains(bar->section)) out.sections.emplace(bar->section, section(bar->section));
    if (!out.materials.contains(bar->material)) out.materials.emplace(bar->material, material(bar->material));
  }
  out.cable_elements = whole.cable_elements;
  out.warping_sections = whole.warping_sections;
  out.option = whole.option;
  const auto gravity = self_weight_gravity(whole);
  out.gravity = gravity.g;
  out.gravity_agrees = gravity.agree;
  return out;
}

// The model-wide fields are compared whole. The gravity is recomputed only when a material was
// edited. Each record kind is then checked only at the ids edited.
bool phase_changed(const PhaseStructure& read, brq_model::ModelBuilder& current, const ModelEdits& edits) {
  const auto& whole = current.model;
  if (whole.option != read.option || whole.cable_elements != read.cable_elements ||
      whole.warping_sections != read.warping_sections)
    return true;
  if (!edits.materials.empty()) {
    const auto gravity = self_weight_gravity(whole);
    if (gravity.g != read.gravity || gravity.agree != read.gravity_agrees) return true;
  }
  const auto bar = [&](brq_model::Id id) { return copied(current.find_bar(id)); };
  const auto node = [&](brq_model::Id id) { return copied(current.find_node(id)); };
  const auto support = [&](brq_model::Id id) { return copied(current.find_support(id)); };
  const auto section = [&](brq_model::Id id) { return first_record(whole.sections, current.find_section(id), id); };
  const auto material = [&](brq_model::Id id) { return first_record(whole.materials, current.find_material(id), id); };
  return !same_where_edited(read.bars, edits.bars, bar) || !same_where_edited(read.nodes, edits.nodes, node) ||
         !same_where_edited(read.supports, edits.supports, support) ||
         !same_where_edited(read.sections, edits.sections, section) ||
         !same_where_edited(read.materials, edits.materials, material);
}

// The handle is the analysis's index in analyses_. With a part, its read records are watched as a
// phase. Without one, the analysis joins the analyses watched against one shared whole-structure
// snapshot.
AnalysisWatch::Handle AnalysisWatch::started(std::string verb, std::size_t line, EditedModel& current,
                                             std::optional<ActiveParts> part, Origin origin) {
  const Handle h = analyses_.size();
  analyses_.push_back(Analysis{std::move(verb), line, std::nullopt, false, false, origin});
  if (part) {
    phases_.push_back(WatchedPhase{h, phase_structure(current, *part)});
    return h;
  }
  // A snapshot is taken only when none is held, so whole-structure analyses started with no change
  // between them share it.
  if (!snapshot_) snapshot_ = current.model;
  unchanged_.push_back(h);
  return h;
}

// `line` is the command after which the structure differs. The handle goes to read_before only if
// the script had already read the analysis.
void AnalysisWatch::mark_changed(Handle h, std::size_t line, Comparison& out) {
  auto& a = analyses_[h];
  a.changed_on = line;
  out.changed = true;
  if (a.read_by_script) out.read_before.push_back(h);
}

AnalysisWatch::Comparison AnalysisWatch::compare(EditedModel& current, std::size_t line) {
  // The edits are taken once and shared by every watched phase below.
  const auto edits = current.take_edits();
  Comparison out;
  // One change marks every snapshot-watched analysis at once and drops the snapshot; the next
  // whole-structure analysis takes a fresh one.
  if (snapshot_ && !same_analysed_structure(*snapshot_, current.model)) {
    for (const Handle h : unchanged_) mark_changed(h, line, out);
    unchanged_.clear();
    snapshot_.reset();
  }
  // A changed phase is removed, so it is marked once; unchanged phases stay watched.
  std::erase_if(phases_, [&](const WatchedPhase& p) {
    if (!phase_changed(p.read, current, edits)) return false;
    mark_changed(p.analysis, line, out);
    return true;
  });
  return out;
}

// A script read is always recorded. Any other reader sets kept_read only when it printed and the
// structure had not yet changed. The result tells whether the structure changed after the
// analysis.
bool AnalysisWatch::read(Handle h, Reader reader, bool printed) {
  auto& a = analyses_[h];
  if (reader == Reader::Script) a.read_by_script = true;
  else if (!a.changed_on && printed) a.kept_read = true;
  return a.changed_on.has_value();
}

}  // namespace brq_st1::builder
