// PlaceHinge, CloseHinge and ReplaceHinge: staged end-rotation releases of active bars. No solve;
// a hinge only enters on a moment-free end, since releasing a locked-in moment would need a
// spring-back increment.
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "event_handlers.hpp"

namespace brq_analysis::phasing::handlers {

namespace {

// Builds the hinge refusal that carries the reason code, the bar and the bar end together with the
// message. The helpers below either return it for the caller to throw or throw it themselves.
AnalysisError refusal(HingeReject reason, Id bar, BarEnd end, std::string text) {
  return AnalysisError(AnalysisError::PhasageHinge{{reason, std::move(text)}, bar, end});
}

// Used by both PlaceHinge and ReplaceHinge when neither ry nor rz is set. A hinge that releases
// nothing is refused rather than recorded.
AnalysisError no_dof(Id bar, BarEnd end) {
  return refusal(HingeReject::ReleasesNoDof, bar, end,
                 "the hinge releases no DOF (set ry and/or rz; to remove a hinge use CloseHinge)");
}
// CloseHinge raises this for a missing hinge and also for one that is already closed. ReplaceHinge
// raises it only when no entry exists for that end.
AnalysisError no_open_hinge(Id bar, BarEnd end) {
  return refusal(HingeReject::NoOpenHinge, bar, end,
                 "no OPEN phase hinge exists at this bar end (nothing to close / replace)");
}
AnalysisError closed_hinge(Id bar, BarEnd end) {
  return refusal(HingeReject::HingeClosed, bar, end,
                 "the hinge here was closed (clavage); re-opening would have to spring back the moment locked in "
                 "since closure, which is not implemented");
}

// Maps the bar id to its position in the model's bar list and returns the bar stored there, or
// null when the id is unknown. The pointer refers into the model that ctx holds.
const brq_model::Bar* model_bar(const PhasingCtx& ctx, Id bar) {
  const auto pos = ctx.bar_positions().find(bar);
  return pos == ctx.bar_positions().end() ? nullptr : &ctx.model().bars[pos->second];
}

// A null bar passes silently, because ReplaceHinge passes the lookup result without checking it.
// Only the requested DOFs at the named end are checked. For example, ry at the origin reads ry_or,
// and rz at the extremity reads rz_ex.
void refuse_static_release(const brq_model::Bar* bar, Id id, BarEnd end, bool ry, bool rz) {
  if (!bar) return;
  const auto& r = bar->releases;
  const bool origin = end == BarEnd::Origin;
  if ((ry && (origin ? r.ry_or : r.ry_ex)) || (rz && (origin ? r.rz_or : r.rz_ex))) {
    throw refusal(HingeReject::AlreadyStaticRelease, id, end,
                  "the DOF is already released by the bar's own static end releases (ART); a later clavage would "
                  "stiffen a model-declared permanent release");
  }
}

// ry, then rz: a rotation entering the release needs an exactly zero accumulated end moment.
void refuse_end_moment(const PhasingState& state, const PhasingCtx& ctx, Id bar, BarEnd end, bool ry, bool rz) {
  const auto pos = ctx.bar_positions().find(bar);
  // A bar with no known position has no accumulated record to check, so it passes.
  if (pos == ctx.bar_positions().end()) return;
  const auto& f = state.acc.bar_forces[pos->second].f_local;
  // f_local holds six components per end: the origin in 0–5 and the extremity in 6–11. Offsets 4
  // and 5 are the ry and rz moments. For example, rz at the extremity reads f[6 + 5] = f[11].
  const std::size_t base = end == BarEnd::Origin ? 0 : 6;
  for (const auto& [wanted, index, word] : {std::tuple{ry, base + 4, "ry"}, std::tuple{rz, base + 5, "rz"}}) {
    // The comparison is exact, so any non-zero moment, however small, refuses the hinge.
    if (wanted && f[index] != 0.0) {
      throw refusal(HingeReject::EndForceNotZero, bar, end,
                    std::string("the accumulated end force at ") + word +
                        " is non-zero; placing a hinge there must release it (spring-back), which is not "
                        "implemented — place hinges on moment-free joints or before loading");
    }
  }
}

}  // namespace

// Checks run in a fixed order: a DOF is requested, the bar is active, there is no static release,
// no hinge exists yet, and the end moment is zero. Only then is the open hinge recorded. A failing
// check throws before the state changes.
void place_hinge(PhasingState& state, const PhasingCtx& ctx, const event::PlaceHinge& e) {
  if (!e.ry && !e.rz) throw no_dof(e.bar, e.end);
  const brq_model::Bar* bar = model_bar(ctx, e.bar);
  // The bar must exist in the model and also be in the active set at this event.
  if (!bar || !state.active_bars.contains(e.bar)) {
    throw refusal(HingeReject::BarNotActive, e.bar, e.end,
                  "the bar is not an active bar of the model at this event (activate it first)");
  }
  refuse_static_release(bar, e.bar, e.end, e.ry, e.rz);
  // Any existing entry refuses the placement. A closed entry stays in the map, so a bar end that
  // has been closed can never receive a new hinge.
  if (const auto it = state.hinges.find({e.bar, e.end}); it != state.hinges.end()) {
    if (it->second.closed) throw closed_hinge(e.bar, e.end);
    throw refusal(HingeReject::HingeAlreadyOpen, e.bar, e.end,
                  "an OPEN phase hinge already exists at this bar end (use ReplaceHinge to swap its released DOF "
                  "set)");
  }
  refuse_end_moment(state, ctx, e.bar, e.end, e.ry, e.rz);
  state.hinges[{e.bar, e.end}] = HingeRelease{e.ry, e.rz, false};
}

// Closing only sets the flag and keeps the entry. Later PlaceHinge or ReplaceHinge calls at that
// end therefore meet closed_hinge, not an empty slot.
void close_hinge(PhasingState& state, const event::CloseHinge& e) {
  const auto it = state.hinges.find({e.bar, e.end});
  if (it == state.hinges.end() || it->second.closed) throw no_open_hinge(e.bar, e.end);
  it->second.closed = true;
}

// Swaps the DOF set of an open hinge in place. The swap requires at least one DOF, an existing
// entry that is still open, and no static release on the requested DOFs. Unlike PlaceHinge, it
// does not check the active set.
void replace_hinge(PhasingState& state, const PhasingCtx& ctx, const event::ReplaceHinge& e) {
  if (!e.ry && !e.rz) throw no_dof(e.bar, e.end);
  const auto it = state.hinges.find({e.bar, e.end});
  if (it == state.hinges.end()) throw no_open_hinge(e.bar, e.end);
  if (it->second.closed) throw closed_hinge(e.bar, e.end);
  refuse_static_release(model_bar(ctx, e.bar), e.bar, e.end, e.ry, e.rz);
  // Only a DOF that the new set releases and the open hinge did not is checked for a zero moment.
  // For example, an open ry-only hinge replaced by ry+rz checks only rz. A DOF that stays
  // released, or is dropped, is not checked.
  refuse_end_moment(state, ctx, e.bar, e.end, e.ry && !it->second.ry, e.rz && !it->second.rz);
  it->second = HingeRelease{e.ry, e.rz, false};
}

}  // namespace brq_analysis::phasing::handlers
