// ModifySection: swapping the section of an active bar, with the forces locked in at the swap
// recorded. Refused where the run's creep law covers the bar, since a later Date would creep the
// old layer's forces on the new rigidities.
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_model/number_text.hpp"
#include "event_handlers.hpp"

namespace brq_analysis::phasing::handlers {

namespace {

AnalysisError refusal(Id bar, std::string text) {
  return AnalysisError(AnalysisError::ModifySection{{std::move(text)}, bar});
}

}  // namespace

void modify_section(PhasingState& state, const PhasingCtx& ctx, const event::ModifySection& e) {
  const auto pos = ctx.bar_positions().find(e.bar);
  if (pos == ctx.bar_positions().end() || !state.active_bars.contains(e.bar)) {
    throw refusal(e.bar, "the bar is not an active bar of the model at this event (activate it first)");
  }
  if (!ctx.index().sections.contains(e.section)) {
    throw refusal(e.bar, "section " + std::to_string(e.section) + " does not exist in the model's section pool");
  }
  const brq_model::Bar& bar = ctx.model().bars[pos->second];
  const auto override_it = state.section_overrides.find(e.bar);
  const Id current = override_it != state.section_overrides.end() ? override_it->second : bar.section;
  if (current == e.section) return;
  const auto& scope = ctx.law().material;
  if (!scope || *scope == bar.material) {
    const auto t0 = state.bar_t0.find(e.bar);
    const double clock = t0 != state.bar_t0.end() ? t0->second : ctx.t0();
    throw refusal(e.bar, "the bar is subject to the run's time-dependent law (live creep clock t0 = " +
                             brq_model::num(clock) +
                             " days spans the swap): a later Date would creep the OLD layer's locked-in forces on "
                             "the NEW section's rigidities — rejected until E3 (per-layer creep cores); scope the law "
                             "away from this bar (concrete.material) or swap before activation under the law");
  }
  const BarForces& locked = state.acc.bar_forces[pos->second];
  state.section_stages.push_back({e.bar, current, e.section, state.date, locked.f_local, locked.d_local});
  if (e.section == bar.section) {
    state.section_overrides.erase(e.bar);
  } else {
    state.section_overrides[e.bar] = e.section;
  }
}

}  // namespace brq_analysis::phasing::handlers
