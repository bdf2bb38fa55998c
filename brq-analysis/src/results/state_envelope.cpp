// The fold of solved states into their per-entry minimum and maximum.
#include "brq_analysis/results/state_envelope.hpp"

#include <cmath>

namespace brq_analysis {
namespace {

// Same shape means equal displacement and reaction lengths and the same bar ids. Only then can
// entries be paired index by index.
bool same_state_shape(const CaseResult& a, const CaseResult& b) {
  return a.u_full.size() == b.u_full.size() && a.reactions.size() == b.reactions.size() &&
         same_bar_ids(a.bar_forces, b.bar_forces);
}

// std::fmin / std::fmax are IEEE minNum / maxNum: a NaN loses against a number.
template <typename Range>
void widen_entries(Range& lo, Range& hi, const Range& v) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    lo[i] = std::fmin(lo[i], v[i]);
    hi[i] = std::fmax(hi[i], v[i]);
  }
}

}  // namespace

// The first state is copied into both bounds, and widening against itself leaves them unchanged. A
// mismatched shape returns false and leaves the bounds as they were. Because of fmin and fmax, an
// entry stays NaN only where every state added was NaN there.
bool StateEnvelope::add(const CaseResult& state) {
  if (!lo_) {
    lo_ = state;
    hi_ = state;
  } else if (!same_state_shape(state, *lo_)) {
    return false;
  }
  widen_entries(lo_->u_full, hi_->u_full, state.u_full);
  widen_entries(lo_->reactions, hi_->reactions, state.reactions);
  for (std::size_t b = 0; b < state.bar_forces.size(); ++b) {
    widen_entries(lo_->bar_forces.edit_f_local(b), hi_->bar_forces.edit_f_local(b), state.bar_forces.f_local(b));
    widen_entries(lo_->bar_forces.edit_d_local(b), hi_->bar_forces.edit_d_local(b), state.bar_forces.d_local(b));
  }
  return true;
}

// At least one add must have succeeded, since both optionals are dereferenced. Both bounds get
// case_id −1 and are marked non-superposable.
std::pair<CaseResult, CaseResult> StateEnvelope::finish() && {
  for (std::optional<CaseResult>* r : {&lo_, &hi_}) {
    (*r)->case_id = -1;
    (*r)->non_superposable = true;
  }
  return {std::move(*lo_), std::move(*hi_)};
}

}  // namespace brq_analysis
