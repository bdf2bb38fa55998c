// A staging run: the solve context and the accumulated state, the events of a timeline applied
// to them one at a time, and the finished run's result.
//
// Call order: a construction (new_with_kernel, new_with_cables, resume, resume_with_cables) →
// run (or apply per event) → [cable_states] → into_result. An event that fails leaves the run
// part-way; drop it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/phasing/creep_kernel.hpp"
#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_analysis/phasing/phase_event.hpp"
#include "brq_analysis/phasing/phasing_snapshot.hpp"
#include "brq_analysis/phasing/phasing_state.hpp"
#include "brq_analysis/phasing/shared_state.hpp"

namespace brq_analysis::phasing {

// The snapshot a run was resumed from and the model fingerprint compared at resumption.
struct ResumedFrom {
  std::string label;
  double date = 0.0;
  std::uint64_t model_fingerprint = 0;
  friend bool operator==(const ResumedFrom&, const ResumedFrom&) = default;
};

using SnapshotList = std::vector<std::pair<std::string, PhasingSnapshot>>;

struct PhasageResult {
  LabelledStates etats;  // timeline order
  CaseResult acc;
  SnapshotList snapshots;  // timeline order
  PrestressLedgers ledgers;
  std::vector<PlacementRecord> placements;  // ascending node id
  std::vector<SectionStage> section_stages;
  std::vector<RegimeStamp> regime_stamps;
  std::optional<ResumedFrom> resumed_from;
};

// The final state of one active cable element of a cable-aware run.
struct CablePhaseState {
  Id cable = 0;
  double l0 = 0.0;  // the run's current unstrained length
  double h = 0.0;   // horizontal tension
  double t1 = 0.0;  // tension at end 1: √(H² + V1²)
  double t2 = 0.0;  // tension at end 2: √(H² + (V1 + w·L0)²)
  std::array<double, 3> force_anchor1{};  // force of the cable on anchor 1, global
  std::array<double, 3> force_anchor2{};
};

class PhasageRun {
 public:
  // Refuses a model with cable elements, then builds the context (model validation included)
  // with the given kernel and the zero state at t0. Throws AnalysisError.
  static PhasageRun new_with_kernel(std::shared_ptr<const brq_model::Model> model,
                                    std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                                    CreepKernel kernel, double t0);

  // Refuses a model without cable elements, then builds the context with the one_shot kernel
  // and the zero state. Throws AnalysisError.
  static PhasageRun new_with_cables(std::shared_ptr<const brq_model::Model> model,
                                    std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law, double t0);

  // Compares the model's and the law's fingerprints with the snapshot's, refuses a model with
  // cable elements, then rebuilds the state from the snapshot on a one_shot context started at
  // the snapshot's t0. Throws AnalysisError.
  static PhasageRun resume(std::shared_ptr<const brq_model::Model> model,
                           std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                           const PhasingSnapshot& snapshot);
  // The same for a model with cable elements: refuses a model without any before the
  // fingerprints are computed.
  static PhasageRun resume_with_cables(std::shared_ptr<const brq_model::Model> model,
                                       std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                                       const PhasingSnapshot& snapshot);

  // The regime guard, then the event's handler. Throws AnalysisError for a refused or failed
  // event, std::logic_error for an event this run cannot handle yet.
  void apply(const PhaseEvent& event);
  // Every event in order; the first failure ends the call.
  void run(const std::vector<PhaseEvent>& events);
  PhasageResult into_result() &&;

  // One result per branch, in branch order: each branch runs on its own fresh context and a copy
  // of this run's state, snapshots and kernel, on the worker pool. This run is not changed. The
  // first failing branch in branch order is the error. Throws AnalysisError.
  std::vector<PhasageResult> run_variants(const std::vector<std::vector<PhaseEvent>>& branches) const;

  // The catenary of every active cable between its anchors' displaced positions, ascending by
  // cable id. Throws AnalysisError ("phasage coupled increment: cable element {}: {}").
  std::vector<CablePhaseState> cable_states() const;

  const SnapshotList& snapshots() const { return snapshots_; }
  const std::optional<ResumedFrom>& resumed_from() const { return resumed_from_; }

  const PhasingCtx& ctx() const { return ctx_; }
  const PhasingState& state() const { return state_; }
  // For drivers that set members no event reaches yet (the regime of a run).
  PhasingState& state_mut() { return state_; }

 private:
  PhasageRun(PhasingCtx ctx, PhasingState state) : ctx_(std::move(ctx)), state_(std::move(state)) {}

  static PhasageRun resumed(std::shared_ptr<const brq_model::Model> model,
                            std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                            const PhasingSnapshot& snapshot, bool cables);

  PhasingCtx ctx_;
  PhasingState state_;
  SnapshotList snapshots_;
  std::optional<ResumedFrom> resumed_from_;
};

// new_with_kernel, run, into_result. Throws AnalysisError; nothing partial is returned.
PhasageResult solve_phasage_with_kernel(const brq_model::Model& model,
                                        const brq_model::creep::TimeDependentConcrete& law,
                                        const CreepKernel& kernel, const std::vector<PhaseEvent>& events,
                                        double t0);

// The stages' events as one run with the one_shot kernel. Refuses an empty stage list before
// looking at the model. Throws AnalysisError.
PhasageResult chain_phasage(const brq_model::Model& model, const brq_model::creep::TimeDependentConcrete& law,
                            const std::vector<std::vector<PhaseEvent>>& stages, double t0);

// The prefix once on a one_shot run, then run_variants over the branches. Throws AnalysisError.
std::vector<PhasageResult> solve_phasage_variants(const brq_model::Model& model,
                                                  const brq_model::creep::TimeDependentConcrete& law, double t0,
                                                  const std::vector<PhaseEvent>& prefix,
                                                  const std::vector<std::vector<PhaseEvent>>& branches);

// new_with_cables, the timeline, the final cable states, into_result. Throws AnalysisError.
std::pair<PhasageResult, std::vector<CablePhaseState>> solve_phasage_cables(
    const brq_model::Model& model, const brq_model::creep::TimeDependentConcrete& law,
    const std::vector<PhaseEvent>& events, double t0);

}  // namespace brq_analysis::phasing
