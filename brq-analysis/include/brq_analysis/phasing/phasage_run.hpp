// A staging run: the solve context and the accumulated state, the events of a timeline applied
// to them one at a time, and the finished run's result.
//
// Call order: PhasageRun::new_with_kernel → run (or apply per event) → into_result. An event
// that fails leaves the run part-way; drop it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/phasing/creep_kernel.hpp"
#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_analysis/phasing/phase_event.hpp"
#include "brq_analysis/phasing/phasing_state.hpp"

namespace brq_analysis::phasing {

struct PhasageResult {
  std::vector<std::pair<std::string, CaseResult>> etats;  // timeline order
  CaseResult acc;
  PrestressLedgers ledgers;
  std::vector<PlacementRecord> placements;  // ascending node id
  std::vector<SectionStage> section_stages;
  std::vector<RegimeStamp> regime_stamps;
};

class PhasageRun {
 public:
  // Refuses a model with cable elements, then builds the context (model validation included)
  // with the given kernel and the zero state at t0. Throws AnalysisError.
  static PhasageRun new_with_kernel(std::shared_ptr<const brq_model::Model> model,
                                    std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                                    CreepKernel kernel, double t0);

  // The regime guard, then the event's handler. Throws AnalysisError for a refused or failed
  // event, std::logic_error for an event this run cannot handle yet.
  void apply(const PhaseEvent& event);
  // Every event in order; the first failure ends the call.
  void run(const std::vector<PhaseEvent>& events);
  PhasageResult into_result() &&;

  const PhasingCtx& ctx() const { return ctx_; }
  const PhasingState& state() const { return state_; }
  // For drivers that set members no event reaches yet (the regime of a run).
  PhasingState& state_mut() { return state_; }

 private:
  PhasageRun(PhasingCtx ctx, PhasingState state) : ctx_(std::move(ctx)), state_(std::move(state)) {}

  PhasingCtx ctx_;
  PhasingState state_;
};

// new_with_kernel, run, into_result. Throws AnalysisError; nothing partial is returned.
PhasageResult solve_phasage_with_kernel(const brq_model::Model& model,
                                        const brq_model::creep::TimeDependentConcrete& law,
                                        const CreepKernel& kernel, const std::vector<PhaseEvent>& events,
                                        double t0);

}  // namespace brq_analysis::phasing
