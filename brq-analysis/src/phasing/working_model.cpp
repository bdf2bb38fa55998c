// The working model of the active substructure and the per-bar rigidities of a staging run.
#include <cstddef>
#include <string>
#include <unordered_set>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_model/section_variation.hpp"

namespace brq_analysis::phasing {

namespace {

std::size_t lookup(const std::unordered_map<Id, std::size_t>& map, Id id, Id bar, const char* what) {
  const auto it = map.find(id);
  if (it == map.end()) {
    throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::bad_reference(
        "phasing: bar " + std::to_string(bar) + " " + what)));
  }
  return it->second;
}

}  // namespace

std::vector<std::array<double, 3>> bar_rigidities(const brq_model::Model& model,
                                                  const brq_model::Index& index) {
  std::vector<std::array<double, 3>> out;
  out.reserve(model.bars.size());
  for (const auto& bar : model.bars) {
    const double e = model.materials[lookup(index.materials, bar.material, bar.id, "material")].e;
    const auto& kind = model.sections[lookup(index.sections, bar.section, bar.id, "section")].kind;
    const brq_model::Props p = brq_model::props_at(kind, 0.5);
    out.push_back({e * p.sx, e * p.iy, e * p.iz});
  }
  return out;
}

brq_model::Model active_working_model(const brq_model::Model& model, const std::set<Id>& active_bars,
                                      const std::set<Id>& active_supports,
                                      std::span<const HingeEntry> hinges) {
  brq_model::Model working = brq_model::clone_without_cases(model);
  working.cable_elements.clear();
  std::erase_if(working.bars, [&](const brq_model::Bar& b) { return !active_bars.contains(b.id); });
  std::erase_if(working.supports,
                [&](const brq_model::Support& s) { return !active_supports.contains(s.node); });
  for (const auto& hinge : hinges) {
    if (hinge.closed) continue;
    for (auto& bar : working.bars) {
      if (bar.id != hinge.bar) continue;
      if (hinge.end == BarEnd::Origin) {
        bar.releases.ry_or |= hinge.ry;
        bar.releases.rz_or |= hinge.rz;
      } else {
        bar.releases.ry_ex |= hinge.ry;
        bar.releases.rz_ex |= hinge.rz;
      }
      break;
    }
  }
  std::unordered_set<Id> reached;
  for (const auto& bar : working.bars) {
    reached.insert(bar.n1);
    reached.insert(bar.n2);
  }
  for (const auto& support : working.supports) reached.insert(support.node);
  // Nodes of parts not yet built carry no free degree of freedom.
  for (const auto& node : working.nodes) {
    if (reached.contains(node.id)) continue;
    working.supports.push_back(brq_model::Support{
        node.id, brq_model::Flags6{true, true, true, true, true, true}, brq_model::SupportRigid{}, 0.0});
  }
  return working;
}

bool apply_support_overrides(std::span<brq_model::Support> supports,
                             const std::map<Id, brq_model::Support>& overrides) {
  bool replaced = false;
  for (auto& support : supports) {
    const auto it = overrides.find(support.node);
    if (it == overrides.end()) continue;
    support = it->second;
    replaced = true;
  }
  return replaced;
}

}  // namespace brq_analysis::phasing
