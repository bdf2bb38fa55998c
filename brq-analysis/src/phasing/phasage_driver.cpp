// Building a staging run (fresh or cable-aware), replaying a timeline on it and turning it into
// its result; the one-timeline and chained requests.
#include <memory>

#include "brq_analysis/analysis_error.hpp"
#include "driver_gates.hpp"
#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_analysis/static/static_pipeline.hpp"

namespace brq_analysis::phasing {

// Gate for the cable-aware entry points, the mirror of refuse_cable_elements on the plain driver:
// it returns when the model holds at least one cable element and otherwise throws a CablePhase
// error with reason NoCableElements.
void refuse_cable_free_model(const brq_model::Model& model) {
  if (!model.cable_elements.empty()) return;
  throw AnalysisError(AnalysisError::CablePhase{
      {CablePhaseReject::NoCableElements,
       "the model has no cable elements: add Model::cables entries (Python add_cable_element) and run the "
       "cable-aware driver (solve_phasage_cables / PhasageRun::new_with_cables)"}});
}

// Refuses any model with cable elements, then builds the context from the shared model and law
// starting at t0.
PhasageRun PhasageRun::new_with_kernel(std::shared_ptr<const brq_model::Model> model,
                                       std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                                       CreepKernel kernel, double t0) {
  refuse_cable_elements(*model, "the phasage timeline driver (phasing v1)",
                        "E6 (landed): run the cable-aware driver — PhasageRun::new_with_cables / "
                        "solve_phasage_cables");
  PhasingCtx ctx = PhasingCtx::create(std::move(model), std::move(law), t0);
  // The kernel must be installed before the state is created, because PhasingState::create reads
  // ctx.kernel() to choose whether the state keeps a hereditary record and which chain it points
  // to.
  ctx.set_kernel(std::move(kernel));
  PhasingState state = PhasingState::create(ctx);
  return PhasageRun(std::move(ctx), std::move(state));
}

// Unlike new_with_kernel, no kernel is set here, so the context keeps the one it is created with.
PhasageRun PhasageRun::new_with_cables(std::shared_ptr<const brq_model::Model> model,
                                       std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                                       double t0) {
  refuse_cable_free_model(*model);
  PhasingCtx ctx = PhasingCtx::create(std::move(model), std::move(law), t0);
  PhasingState state = PhasingState::create(ctx);
  return PhasageRun(std::move(ctx), std::move(state));
}

// Events apply in order; if one throws, the loop stops and the events before it stay applied to
// the state.
void PhasageRun::run(const std::vector<PhaseEvent>& events) {
  for (const PhaseEvent& event : events) apply(event);
}

// Rvalue-qualified: the state, snapshots and resume record are moved out, so the run must not be
// used afterward. The placement map is flattened into a vector in the map's iteration order, and
// its node keys are dropped because each record carries its own node.
PhasageResult PhasageRun::into_result() && {
  PhasageResult out;
  out.etats = std::move(state_.etats);
  out.acc = std::move(state_.acc);
  out.snapshots = std::move(snapshots_);
  out.ledgers = std::move(state_.ledgers);
  out.placements.reserve(state_.placements.size());
  for (auto& [node, record] : state_.placements) out.placements.push_back(std::move(record));
  out.section_stages = std::move(state_.section_stages);
  out.regime_stamps = std::move(state_.regime_stamps);
  out.resumed_from = std::move(resumed_from_);
  return out;
}

PhasageResult solve_phasage_with_kernel(const brq_model::Model& model,
                                        const brq_model::creep::TimeDependentConcrete& law,
                                        const CreepKernel& kernel, const std::vector<PhaseEvent>& events,
                                        double t0) {
  // The model and law are copied into new shared objects, so the run does not depend on the
  // caller's references once it is built.
  PhasageRun run = PhasageRun::new_with_kernel(std::make_shared<const brq_model::Model>(model),
                                               std::make_shared<const brq_model::creep::TimeDependentConcrete>(law),
                                               kernel, t0);
  run.run(events);
  return std::move(run).into_result();
}

PhasageResult chain_phasage(const brq_model::Model& model, const brq_model::creep::TimeDependentConcrete& law,
                            const std::vector<std::vector<PhaseEvent>>& stages, double t0) {
  // An empty stage list is rejected rather than answered with the zero state.
  if (stages.empty()) {
    throw AnalysisError(AnalysisError::Staging{
        {StagingReject::EmptyStageChain,
         "SUITE phasage chain has no stages: chain_phasage requires at least one stage timeline (an empty stage "
         "list is a caller bug, not a degenerate request)"}});
  }
  // A single one-shot run replays the stages back to back. Each stage starts from the state the
  // previous one left, and the etats, snapshots and ledgers all build up across the whole chain.
  PhasageRun run = PhasageRun::new_with_kernel(std::make_shared<const brq_model::Model>(model),
                                               std::make_shared<const brq_model::creep::TimeDependentConcrete>(law),
                                               OneShotKernel{}, t0);
  for (const auto& stage : stages) run.run(stage);
  return std::move(run).into_result();
}

std::pair<PhasageResult, std::vector<CablePhaseState>> solve_phasage_cables(
    const brq_model::Model& model, const brq_model::creep::TimeDependentConcrete& law,
    const std::vector<PhaseEvent>& events, double t0) {
  PhasageRun run = PhasageRun::new_with_cables(std::make_shared<const brq_model::Model>(model),
                                               std::make_shared<const brq_model::creep::TimeDependentConcrete>(law), t0);
  run.run(events);
  // The cable states are read before into_result, because into_result moves the state out of the
  // run.
  std::vector<CablePhaseState> cables = run.cable_states();
  return {std::move(run).into_result(), std::move(cables)};
}

}  // namespace brq_analysis::phasing
