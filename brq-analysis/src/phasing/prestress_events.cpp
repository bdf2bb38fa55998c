// The tendon events: tensioning, a manual fraction of the deferred loss, de-tensioning,
// grouting and the release of pretensioned strands from their bench.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/creep_kernels.hpp"
#include "brq_model/number_text.hpp"
#include "event_handlers.hpp"
#include "live_tendon_loads.hpp"

namespace brq_analysis::phasing::handlers {

namespace {

// The loss horizon measured from a tendon's t0. The hours constant below is this value times 24,
// and the two must stay in step.
constexpr double kLossHorizonDays = 36500.0;
constexpr double kLossHorizonHours = 876000.0;

// A linear search for the tendon's bar in the event's bar list.
bool is_live_on(const LiveTendon& t, const std::vector<Id>& bars) {
  return std::find(bars.begin(), bars.end(), t.bar) != bars.end();
}

// The function pointer picks which kind of tendon counts. The result is true if any live tendon on
// the bar matches it.
bool has_tendon(const PhasingState& state, Id bar, bool (*which)(const LiveTendon&)) {
  return std::any_of(state.live_tendons.begin(), state.live_tendons.end(),
                     [&](const LiveTendon& t) { return t.bar == bar && which(t); });
}

// The first listed bar that carries no live tendon of the kind, if any.
std::optional<Id> first_bar_without(const PhasingState& state, const std::vector<Id>& bars,
                                    bool (*which)(const LiveTendon&)) {
  // Bars are checked in list order, so the refusal names the earliest listed bar that fails.
  for (const Id bar : bars)
    if (!has_tendon(state, bar, which)) return bar;
  return std::nullopt;
}

bool any_tendon(const LiveTendon&) { return true; }
// Only tendons with a positive Ap have losses to scale; tendons with zero area are left out.
bool loss_bearing(const LiveTendon& t) { return t.losses.ap > 0.0; }
bool strand_on_bench(const LiveTendon& t) { return on_bench(t.losses); }

}  // namespace

// Plain tensioning pairs each tendon with default TendonLosses, while prestress_losses passes
// tendons with the losses the event gives.
void prestress(PhasingState& state, const PhasingCtx& ctx, const event::Prestress& e) {
  std::vector<TendonWithLosses> tendons;
  tendons.reserve(e.tendons.size());
  for (const Tendon& t : e.tendons) tendons.push_back({t, TendonLosses{}});
  state.tension(ctx, tendons);
}

void prestress_losses(PhasingState& state, const PhasingCtx& ctx, const event::PrestressLosses& e) {
  state.tension(ctx, e.tendons);
}

void prestress_loss_ratio(PhasingState& state, const PhasingCtx& ctx, const event::PrestressLossRatio& e) {
  const auto refuse = [](std::string text) {
    return AnalysisError(AnalysisError::PrestressLossRatio{{std::move(text)}});
  };
  // The test is written as a negation, so NaN is refused too, because every comparison with NaN is
  // false. A ratio of 0 is refused and a ratio of 1 is accepted.
  if (!(std::isfinite(e.ratio) && e.ratio > 0.0 && e.ratio <= 1.0)) {
    throw refuse("PrestressLossRatio: ratio " + brq_model::num(e.ratio) +
                 " is not a real fraction in (0, 1] (a manual deferred-loss fraction must be > 0 and <= 1)");
  }
  // Every listed bar must carry a loss-bearing tendon, and this is checked before any tendon force
  // changes.
  if (e.bars.empty()) throw refuse("PrestressLossRatio names no bar (empty list)");
  if (const auto bar = first_bar_without(state, e.bars, loss_bearing)) {
    throw refuse("PrestressLossRatio: bar " + std::to_string(*bar) +
                 " carries no live loss-bearing tendon (Ap > 0) to apply a deferred-loss fraction to (tension a "
                 "lossy tendon on it first)");
  }
  const auto& law = ctx.law();
  const double r = law.creep_strain_ratio();
  std::vector<brq_model::Load> loads;
  for (LiveTendon& t : state.live_tendons) {
    // Only loss-bearing tendons on the listed bars are handled. A tendon whose bar is missing from
    // bar_positions is skipped without an error.
    if (!loss_bearing(t) || !is_live_on(t, e.bars)) continue;
    const auto pos = ctx.bar_positions().find(t.bar);
    if (pos == ctx.bar_positions().end()) continue;
    if (!state.active_bars.contains(t.bar)) {
      throw AnalysisError(AnalysisError::PhasageDeactivatedTendonBar{t.bar, state.date});
    }
    const std::size_t i = pos->second;
    const TendonLosses& l = t.losses;
    // The loss still to come from the clock to the horizon; what earlier dates accrued is not
    // counted again, and past the horizon nothing remains.
    const double t_end = t.t0 + kLossHorizonDays;
    // Example: with t0 = 28 and date = 100, t_end = 36528 and from = 100. Once the date passes
    // t_end, from equals t_end and both the creep and shrinkage differences become zero.
    const double from = std::min(state.date, t_end);
    double dphi = 0.0, deps_sh = 0.0;
    // For bars the law does not cover, dphi and deps_sh stay zero, so only the relaxation term
    // adds to the loss.
    if (covered_by_law(law, ctx.model().bars[i])) {
      dphi = law.creep_coefficient(t_end, t.t0) - law.creep_coefficient(from, t.t0);
      deps_sh = law.shrinkage(t_end) - law.shrinkage(from);
    }
    const double e_mod = ctx.moduli()[i];
    const Rigidity rig = effective_rig(ctx, state.section_overrides, i);
    // The concrete stress at tendon level comes from the current accumulated forces of the bar;
    // only the first value of the returned pair is used.
    const double sigma_c = tendon_level_stress_coupled(state.acc.bar_forces[i], t, l.bonded, e_mod, rig[0], rig[2]).first;
    // Relaxation still to come: the value at the horizon minus the value after the hours already
    // elapsed, which are 24 times the days since t0. The difference is scaled by 5/6.
    const double relax = (5.0 / 6.0) * (relaxation_after(l, kLossHorizonHours) -
                                        relaxation_after(l, 24.0 * (from - t.t0)));
    const double e_over_r = e_mod / r;
    // A non-positive E/r gives no creep term, which avoids dividing by zero. The sign of sigma_c
    // is flipped, so a negative stress gives a positive loss.
    const double creep = e_over_r > 0.0 ? dphi * (l.ep / e_over_r) * (-sigma_c) : 0.0;
    // Example: with ratio 0.5, the tendon loses half of the remaining loss computed from
    // relaxation, shrinkage and creep.
    const double dp = l.ap * e.ratio * (relax + l.ep * deps_sh + creep);
    // A zero change adds no load and leaves the tendon as it is.
    if (dp == 0.0) continue;
    append_force_change(ctx, t, -dp, state.acc.bar_forces[i].length, loads);
    t.force -= dp;
    // Only a positive loss is credited. A negative dp raises the force with no credit recorded.
    if (dp > 0.0) t.manual_loss_credit += dp;
  }
  if (loads.empty()) return;
  // Loss increments go into the s_dp ledger, and this solve skips redistribution.
  solve_into(state, ctx, state.ledgers.s_dp, std::move(loads), "loss-ratio", Redistribution::Skip);
}

// Removes every live tendon on the listed bars and applies the opposite of each tendon's force as
// loads.
void detension(PhasingState& state, const PhasingCtx& ctx, const event::Detension& e) {
  const auto refuse = [](std::string text) { return AnalysisError(AnalysisError::Detension{{std::move(text)}}); };
  if (e.bars.empty()) throw refuse("Detension names no bar (empty list)");
  if (const auto bar = first_bar_without(state, e.bars, any_tendon)) {
    throw refuse("Detension: bar " + std::to_string(*bar) +
                 " carries no live tendon to de-tension (tension one first, or it was already de-tensioned)");
  }
  std::vector<brq_model::Load> loads;
  for (const LiveTendon& t : state.live_tendons) {
    if (!is_live_on(t, e.bars)) continue;
    const auto pos = ctx.bar_positions().find(t.bar);
    // A bar missing from bar_positions gets length 0 for its load.
    const double length = pos == ctx.bar_positions().end() ? 0.0 : state.acc.bar_forces[pos->second].length;
    append_force_change(ctx, t, -t.force, length, loads);
  }
  // Walking backwards means an erase never shifts an index that is still to be visited. The
  // hereditary tendon list is erased at the same index, which keeps it aligned with live_tendons
  // by position.
  for (std::size_t k = state.live_tendons.size(); k-- > 0;) {
    if (!is_live_on(state.live_tendons[k], e.bars)) continue;
    state.live_tendons.erase(state.live_tendons.begin() + static_cast<std::ptrdiff_t>(k));
    if (state.hereditary && k < state.hereditary->tendons.size()) {
      state.hereditary->tendons.erase(state.hereditary->tendons.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
  // The released forces go into the s_po ledger, and redistribution is applied.
  solve_into(state, ctx, state.ledgers.s_po, std::move(loads), "detension", Redistribution::Apply);
}

// Grouting only sets the bonded flag; nothing is solved and no load is made.
void grout(PhasingState& state, const event::Grout& e) {
  const auto refuse = [](std::string text) { return AnalysisError(AnalysisError::Grout{{std::move(text)}}); };
  if (e.bars.empty()) throw refuse("Grout names no bar (empty list)");
  for (const Id bar : e.bars) {
    if (!has_tendon(state, bar, any_tendon)) {
      throw refuse("Grout: bar " + std::to_string(bar) + " carries no live tendon to grout (tension it first)");
    }
    // A bar is refused only when all of its live tendons are already bonded. On a bar with a mix,
    // every tendon ends up bonded.
    if (!has_tendon(state, bar, [](const LiveTendon& t) { return !t.losses.bonded; })) {
      throw refuse("Grout: every live tendon on bar " + std::to_string(bar) + " is already bonded (double-grout)");
    }
    for (LiveTendon& t : state.live_tendons)
      if (t.bar == bar) t.losses.bonded = true;
  }
}

// The released strands stay live. Only their bench state changes, and their force is applied with
// a positive sign, the opposite of detension.
void release_bench(PhasingState& state, const PhasingCtx& ctx, const event::ReleaseBench& e) {
  const auto refuse = [](std::string text) { return AnalysisError(AnalysisError::ReleaseBench{{std::move(text)}}); };
  if (e.bars.empty()) throw refuse("ReleaseBench names no bar (empty list)");
  if (const auto bar = first_bar_without(state, e.bars, strand_on_bench)) {
    throw refuse("ReleaseBench: bar " + std::to_string(*bar) +
                 " carries no live on-bench pretensioned strand to release (tension a pretensioned strand on it "
                 "first, or it was already released)");
  }
  std::vector<brq_model::Load> loads;
  for (LiveTendon& t : state.live_tendons) {
    if (!strand_on_bench(t) || !is_live_on(t, e.bars)) continue;
    t.losses.pretension->state = brq_model::prestress::BenchState::Transferred;
    const auto pos = ctx.bar_positions().find(t.bar);
    const double length = pos == ctx.bar_positions().end() ? 0.0 : state.acc.bar_forces[pos->second].length;
    // The strand acts on the concrete from now on, with the force the bench held until now.
    append_force_change(ctx, t, t.force, length, loads);
  }
  // The transfer goes into the s_po ledger, and redistribution is applied.
  solve_into(state, ctx, state.ledgers.s_po, std::move(loads), "bench_release", Redistribution::Apply);
}

}  // namespace brq_analysis::phasing::handlers
