// Component-wise envelope of solved states.
#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/phasing.hpp"

#include <algorithm>
#include <cmath>

namespace brq_analysis::phasing {
namespace {

AnalysisError refused(StagingReject reason, const char* text) {
  return AnalysisError(AnalysisError::Staging{StagingRejectKind{reason, text}});
}

bool same_shape(const CaseResult& a, const CaseResult& b) {
  return a.u_full.size() == b.u_full.size() && a.reactions.size() == b.reactions.size() &&
         same_bar_ids(a.bar_forces, b.bar_forces);
}

// std::fmin / std::fmax are IEEE minNum / maxNum: a NaN loses against a number.
template <typename Range>
void widen(Range& lo, Range& hi, const Range& v) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    lo[i] = std::fmin(lo[i], v[i]);
    hi[i] = std::fmax(hi[i], v[i]);
  }
}

}  // namespace

std::pair<CaseResult, CaseResult> envelope_states(const std::vector<CaseResult>& states) {
  if (states.empty())
    throw refused(StagingReject::EmptyEnvelopeSelection,
                  "phasage envelope selection is empty: no ETAT state to envelope (an envelope of "
                  "zero states has no extreme)");
  const CaseResult& first = states.front();
  for (const CaseResult& s : states)
    if (!same_shape(s, first))
      throw refused(StagingReject::EnvelopeShapeMismatch,
                    "phasage envelope states differ in shape (DOF count or bar set): they cannot "
                    "be enveloped component-wise");
  CaseResult lo = first;
  CaseResult hi = first;
  for (const CaseResult& s : states) {
    widen(lo.u_full, hi.u_full, s.u_full);
    widen(lo.reactions, hi.reactions, s.reactions);
    for (std::size_t b = 0; b < s.bar_forces.size(); ++b) {
      widen(lo.bar_forces.edit_f_local(b), hi.bar_forces.edit_f_local(b), s.bar_forces.f_local(b));
      widen(lo.bar_forces.edit_d_local(b), hi.bar_forces.edit_d_local(b), s.bar_forces.d_local(b));
    }
  }
  for (CaseResult* r : {&lo, &hi}) {
    r->case_id = -1;
    r->non_superposable = true;
  }
  return {std::move(lo), std::move(hi)};
}

}  // namespace brq_analysis::phasing
