// Component-wise envelope of solved states.
#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/phasing.hpp"
#include "brq_analysis/results/state_envelope.hpp"

namespace brq_analysis::phasing {
namespace {

AnalysisError refused(StagingReject reason, const char* text) {
  return AnalysisError(AnalysisError::Staging{StagingRejectKind{reason, text}});
}

}  // namespace

std::pair<CaseResult, CaseResult> envelope_states(const std::vector<CaseResult>& states) {
  if (states.empty())
    throw refused(StagingReject::EmptyEnvelopeSelection,
                  "phasage envelope selection is empty: no ETAT state to envelope (an envelope of "
                  "zero states has no extreme)");
  StateEnvelope envelope;
  for (const CaseResult& s : states)
    if (!envelope.add(s))
      throw refused(StagingReject::EnvelopeShapeMismatch,
                    "phasage envelope states differ in shape (DOF count or bar set): they cannot "
                    "be enveloped component-wise");
  return std::move(envelope).finish();
}

}  // namespace brq_analysis::phasing
