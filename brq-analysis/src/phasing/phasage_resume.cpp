// Resuming a staging run from a SAUVER snapshot: the structural and law fingerprints first, the
// cable gate, then the state rebuilt on a fresh one_shot context started at the snapshot's t0.
#include "brq_analysis/analysis_error.hpp"
#include "driver_gates.hpp"
#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/tangent/fingerprint.hpp"

namespace brq_analysis::phasing {

// The gates run in a fixed order and any failure throws before a context is built. A cable-aware
// resume first requires cable elements. Then the presented model's structural fingerprint and the
// law's concrete fingerprint must each equal the snapshot's. Finally a plain resume refuses models
// that have cable elements.
PhasageRun PhasageRun::resumed(std::shared_ptr<const brq_model::Model> model,
                               std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                               const PhasingSnapshot& snapshot, bool cables) {
  if (cables) refuse_cable_free_model(*model);
  const std::uint64_t structure = tangent::model_fingerprint(*model);
  if (structure != snapshot.model_fingerprint) {
    throw AnalysisError(AnalysisError::StructureFingerprintMismatch{snapshot.model_fingerprint, structure});
  }
  const std::uint64_t concrete = tangent::concrete_fingerprint(*law);
  if (concrete != snapshot.concrete_fingerprint) {
    throw AnalysisError(AnalysisError::LawFingerprintMismatch{snapshot.concrete_fingerprint, concrete});
  }
  if (!cables) {
    refuse_cable_elements(*model, "the phasage timeline driver (phasing v1, SUITE resume)",
                          "E6 (landed): resume the cable-aware driver - PhasageRun::resume_with_cables");
  }
  // The context starts at the snapshot's t0_start, the origin of the run that saved it, not at the
  // saved date. The state's date is restored separately from the snapshot, and no kernel is set.
  PhasingCtx ctx = PhasingCtx::create(std::move(model), std::move(law), snapshot.t0_start);
  PhasingState state = PhasingState::from_snapshot(ctx, snapshot);
  PhasageRun run(std::move(ctx), std::move(state));
  // The structural fingerprint recorded here is the one just checked against the snapshot;
  // into_result hands this record on in the result.
  run.resumed_from_ = ResumedFrom{snapshot.label, snapshot.date, structure};
  return run;
}

PhasageRun PhasageRun::resume(std::shared_ptr<const brq_model::Model> model,
                              std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                              const PhasingSnapshot& snapshot) {
  // The plain and cable-aware resumes differ only in the cables flag passed to resumed.
  return resumed(std::move(model), std::move(law), snapshot, false);
}

PhasageRun PhasageRun::resume_with_cables(std::shared_ptr<const brq_model::Model> model,
                                          std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                                          const PhasingSnapshot& snapshot) {
  return resumed(std::move(model), std::move(law), snapshot, true);
}

}  // namespace brq_analysis::phasing
