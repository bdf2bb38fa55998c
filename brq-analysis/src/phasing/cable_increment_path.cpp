// The cable path of a staging increment: which cables take part and under which lengths, the
// guard that every anchor hangs on the active structure, and the coupled cable+frame solve on
// the stage's working model mapped back onto the whole model.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "brq_analysis/phasing/increment_context.hpp"
#include "cable_staging.hpp"

namespace brq_analysis::phasing {

using cable_increment::CableSpec;

// This builds one spec per participating cable, in model cable order. An active cable gets its
// current length as the baseline and its ordered length if one exists. A cable being activated
// gets the model l0 and no baseline. Every other cable is skipped.
std::vector<CableSpec> PhasingCtx::cable_specs(const std::map<Id, double>& active, std::span<const Id> activated,
                                               const std::map<Id, double>& orders) const {
  // An anchor id missing from the node index means the index disagrees with the validated model.
  // That case raises logic_error rather than a user-facing refusal.
  const auto position = [&](Id cable, Id node) {
    const auto it = index_.nodes.find(node);
    if (it == index_.nodes.end()) {
      throw std::logic_error("phasing: cable element " + std::to_string(cable) + " anchor node " +
                             std::to_string(node) + " is not in the validated model");
    }
    return it->second;
  };
  std::vector<CableSpec> out;
  for (const brq_model::CableElement& cable : model_->cable_elements) {
    CableSpec spec;
    if (const auto now = active.find(cable.id); now != active.end()) {
      spec.baseline_l0 = now->second;
      const auto order = orders.find(cable.id);
      spec.l0 = order != orders.end() ? order->second : now->second;
    } else if (std::find(activated.begin(), activated.end(), cable.id) != activated.end()) {
      spec.l0 = cable.l0;
    } else {
      continue;
    }
    spec.id = cable.id;
    spec.n1 = position(cable.id, cable.n1);
    spec.n2 = position(cable.id, cable.n2);
    spec.ea = cable.ea;
    spec.w = cable.w;
    out.push_back(spec);
  }
  return out;
}

CaseResult PhasingCtx::solve_increment_cables(const ActiveView& view, std::span<const double> acc_u,
                                              std::vector<brq_model::Load> loads,
                                              std::span<const CableSpec> specs) const {
  // A node is carried when it is an active support or an end of an active bar.
  std::set<Id> carried(view.supports.begin(), view.supports.end());
  for (const brq_model::Bar& bar : model_->bars) {
    if (!view.bars.contains(bar.id)) continue;
    carried.insert(bar.n1);
    carried.insert(bar.n2);
  }
  for (const CableSpec& spec : specs) {
    for (const std::size_t anchor : {spec.n1, spec.n2}) {
      // The spec anchors are node indices; each is turned back into a node id for the check and
      // the message.
      const Id node = model_->nodes.at(anchor).id;
      if (!carried.contains(node)) throw anchor_outside_structure(spec.id, node);
    }
  }
  // This is true only when each spec has a baseline equal to its new length. A newly activated
  // cable has no baseline and so forces a solve. With no specs at all, all_of yields true.
  const bool lengths_kept = std::all_of(specs.begin(), specs.end(), [](const CableSpec& s) {
    return s.baseline_l0 && *s.baseline_l0 == s.l0;
  });
  // With no loads and no length change, a zero increment is returned without building a working
  // model.
  if (loads.empty() && lengths_kept) return zero_increment();

  const WorkingModel working = working_model_of(view);
  return full_layout_of(
      cable_increment::solve_cable_increment(working.model, std::move(loads), acc_u, specs, kStagingCatenary));
}

}  // namespace brq_analysis::phasing
