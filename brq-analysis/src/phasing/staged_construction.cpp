// The legacy stage driver: each stage's working model (active bars and supports, every other
// node clamped), one static solve of its loads, the increment accumulated by node and bar id.
#include "brq_analysis/phasing/staged_construction.hpp"

#include <cmath>
#include <set>
#include <string>
#include <unordered_map>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_analysis/phasing/tendon_loads.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_elements/frame.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/validate.hpp"
#include "model_error_guard.hpp"
#include "staging_ids.hpp"

namespace brq_analysis::phasing {

namespace {

// Stage errors are reported as unsupported assembly errors, with the stage index as a prefix.
AnalysisError stage_refusal(std::size_t stage, const std::string& detail) {
  return AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(
      "staged construction stage " + std::to_string(stage) + ": " + detail)));
}

// A nodal force or given displacement on a node outside the stage's structure would only load
// the automatic clamp put there.
void refuse_unreached_loads(std::size_t stage, const brq_model::Model& working,
                            const std::set<Id>& active_supports, const std::vector<brq_model::Load>& loads) {
  // Nodes carried by the stage are the active supports plus both ends of every bar in the working
  // model.
  std::set<Id> carried(active_supports.begin(), active_supports.end());
  for (const auto& bar : working.bars) {
    carried.insert(bar.n1);
    carried.insert(bar.n2);
  }
  for (const auto& load : loads) {
    std::optional<Id> node;
    // Only nodal forces and given displacements name a node here; other loads are not checked.
    if (const auto* f = std::get_if<brq_model::load::NodalForce>(&load)) node = f->node;
    if (const auto* d = std::get_if<brq_model::load::SupportDisp>(&load)) node = d->node;
    if (node && !carried.contains(*node)) {
      throw stage_refusal(stage, "load on node " + std::to_string(*node) +
                                     ", which no active bar or active support carries");
    }
  }
}

// Every id a stage names must be a bar or a supported node of the model; checked for all stages
// before the first is solved.
void refuse_unknown_ids(const brq_model::Model& model, const std::unordered_map<Id, std::size_t>& bar_pos,
                        const std::vector<Stage>& stages) {
  // Every stage is checked before the first solve, so a bad id in a late stage stops the run
  // before any result exists. Deactivated supports are not checked here.
  const std::unordered_set<Id> supported = supported_nodes(model);
  for (std::size_t s = 0; s < stages.size(); ++s) {
    for (const auto& text : {unknown_bar(bar_pos, "activate_bars", stages[s].activate_bars),
                             unsupported_node(supported, "activate_supports", stages[s].activate_supports),
                             unknown_bar(bar_pos, "deactivate_bars", stages[s].deactivate_bars)}) {
      if (text) throw stage_refusal(s, *text);
    }
  }
}

// The bar length comes from its end node positions. index.nodes.at throws if an end node is not
// indexed.
double chord(const brq_model::Model& model, const brq_model::Index& index, const brq_model::Bar& bar) {
  return brq_elements::bar_length(model.nodes[index.nodes.at(bar.n1)].pos, model.nodes[index.nodes.at(bar.n2)].pos,
                                  bar);
}

}  // namespace

// Returns one cumulative state per stage, so out[s] holds the sum of the increments from stage 0
// through stage s.
std::vector<CaseResult> solve_staged_construction(const brq_model::Model& model, const std::vector<Stage>& stages) {
  refuse_cable_elements(model, "staged construction (phasing v1)",
                        "E6 (landed): the legacy Stage surface stays cable-free by design - use the PhasageRun "
                        "timeline driver (solve_phasage_cables) with ActivateCables");
  const brq_model::Index index = validate_for_analysis(model);
  std::unordered_map<Id, std::size_t> bar_pos;
  for (std::size_t i = 0; i < model.bars.size(); ++i) bar_pos.emplace(model.bars[i].id, i);
  refuse_unknown_ids(model, bar_pos, stages);

  // The accumulator starts at zero with six entries per node for both displacements and reactions,
  // and has one bar-force record per model bar in model order.
  CaseResult acc;
  acc.u_full.assign(6 * model.nodes.size(), 0.0);
  acc.reactions.assign(6 * model.nodes.size(), 0.0);
  acc.case_id = -1;
  acc.non_superposable = true;
  acc.bar_forces.resize(model.bars.size());
  for (std::size_t b = 0; b < model.bars.size(); ++b) {
    acc.bar_forces[b].bar = model.bars[b].id;
    acc.bar_forces[b].length = chord(model, index, model.bars[b]);
  }

  std::set<Id> active_bars, active_supports;
  std::vector<CaseResult> out;
  out.reserve(stages.size());
  for (std::size_t s = 0; s < stages.size(); ++s) {
    brq_model::check_interrupt();
    const Stage& stage = stages[s];
    // Activations are applied before deactivations, so a bar listed in both within the same stage
    // ends up inactive.
    active_bars.insert(stage.activate_bars.begin(), stage.activate_bars.end());
    for (const Id bar : stage.deactivate_bars) active_bars.erase(bar);
    active_supports.insert(stage.activate_supports.begin(), stage.activate_supports.end());
    // The returned offsets mark the reactions of released supports. They are cleared after this
    // stage's increment is added.
    auto [release, offsets] = release_supports(stage.deactivate_supports, active_supports, index.nodes, acc.reactions);

    // The working model is rebuilt from the active sets for every stage.
    const brq_model::Model working = active_working_model(model, active_bars, active_supports, {});
    if (working.bars.empty() && !stage.loads.empty()) {
      throw stage_refusal(s, "the stage loads no active bar, its loads would be lost");
    }
    refuse_unreached_loads(s, working, active_supports, stage.loads);
    // A stage with no active bars and no loads skips the solve, but a copy of the accumulator is
    // still output for it.
    if (!working.bars.empty()) {
      brq_model::LoadCase load_case{-1, std::nullopt, stage.loads};
      // Release loads are solved together with the stage's own loads in a single case.
      load_case.loads.insert(load_case.loads.end(), release.begin(), release.end());
      // Index building and validation of the working model run inside as_model_error, which
      // reports their failures through its wrapper.
      brq_model::Index work_index = as_model_error([&] {
        brq_model::Index built = brq_model::build_index(working);
        brq_model::check_translational_restraint(working);
        brq_model::validate_load_case(working, built, load_case);
        return built;
      });
      const StaticPipeline pipeline = StaticPipeline::build_prevalidated(working, std::move(work_index));
      const StaticResults solved = pipeline.solve_cases(working, std::span(&load_case, 1));
      CaseResult inc = solved.cases.front();
      // Onto the whole model's bar order; bars absent from the stage add nothing.
      std::vector<BarForces> by_model(model.bars.size());
      // bar_pos.at throws if the solve returns a bar id the model lacks.
      for (BarForces& rec : inc.bar_forces) by_model[bar_pos.at(rec.bar)] = std::move(rec);
      inc.bar_forces = std::move(by_model);
      // The stage increment is added into the accumulator, and the text passed names the stage for
      // the error report.
      accumulate_finite(acc, inc, model, "staged construction stage " + std::to_string(s), "the accumulated state");
    }
    // Reactions at released supports are set to zero after accumulation, so no released support
    // keeps a reaction.
    for (const std::size_t offset : offsets)
      for (std::size_t k = 0; k < 6; ++k) acc.reactions[offset + k] = 0.0;
    // A full copy is stored per stage, so later stages do not change earlier entries.
    out.push_back(acc);
  }
  return out;
}

}  // namespace brq_analysis::phasing
