// The clock event: creep and shrinkage of the active bars over the window as one increment
// into S(G), then the deferred losses of the live tendons as one increment into S(ΔP).
//
// Every kernel treats the window explicitly from the state at its start: one_shot creeps the
// accumulated forces by r·Δφ of the window, so accuracy follows the date spacing.
#include <algorithm>
#include <stdexcept>
#include <variant>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/creep_kernels.hpp"
#include "brq_model/number_text.hpp"
#include "event_handlers.hpp"
#include "live_tendon_loads.hpp"

namespace brq_analysis::phasing::handlers {

namespace {

std::vector<brq_model::Load> creep_loads(PhasingState& state, const PhasingCtx& ctx, const CreepWindow& window) {
  if (std::holds_alternative<OneShotKernel>(ctx.kernel())) {
    const auto& bars = ctx.model().bars;
    std::vector<double> ages(bars.size(), ctx.t0());
    for (std::size_t i = 0; i < bars.size(); ++i) {
      if (const auto it = state.bar_t0.find(bars[i].id); it != state.bar_t0.end()) ages[i] = it->second;
    }
    return one_shot_creep_loads(ctx, state.active_bars, state.section_overrides, state.acc, ages, window);
  }
  if (!state.hereditary) throw std::logic_error("phasing: hereditary kernel without a hereditary state");
  state.hereditary_record_diffs(window.t_a);
  if (const auto* kelvin = std::get_if<KelvinChainKernel>(&ctx.kernel())) {
    if (!state.hereditary->bank) throw std::logic_error("phasing: kelvin_chain run without a rate bank");
    state.hereditary->bank->advance_window(kelvin->chain, state.hereditary->histories, window.t_a, window.t_b);
  }
  return hereditary_creep_loads(ctx, ctx.kernel(), state.active_bars, state.section_overrides, state.acc,
                                *state.hereditary, window);
}

// The window's creep under the second-order regime, from the Kelvin rate bank itself.
std::vector<brq_model::Load> nonlinear_creep_loads(PhasingState& state, const PhasingCtx& ctx, const CreepWindow& window) {
  const auto* kelvin = std::get_if<KelvinChainKernel>(&ctx.kernel());
  if (!kelvin || !state.hereditary || !state.hereditary->bank) {
    throw std::logic_error("phasing: a non-linear Date off a kelvin_chain run with its rate bank");
  }
  state.hereditary_record_diffs(window.t_a);
  const std::vector<EndValues> creep =
      state.hereditary->bank->advance_window(kelvin->chain, state.hereditary->histories, window.t_a, window.t_b);
  return kelvin_window_creep_loads(ctx, state.active_bars, state.section_overrides, state.acc, creep, window);
}

// The creep term of a tendon's deferred loss over the window, Ep/(E/r)·(creep strain of the
// concrete at its level), from the accumulated stress (one_shot) or its recorded history.
double tendon_creep_term(PhasingState& state, const PhasingCtx& ctx, std::size_t tendon, double sigma_c,
                         double e_mod, bool covered, double t) {
  const auto& law = ctx.law();
  const LiveTendon& live = state.live_tendons[tendon];
  const double e_over_r = e_mod / law.creep_strain_ratio();
  const double ep = live.losses.ep;
  if (!state.hereditary) {
    const double dphi = covered ? law.creep_coefficient(t, live.t0) - law.creep_coefficient(state.date, live.t0) : 0.0;
    return e_over_r > 0.0 ? dphi * (ep / e_over_r) * (-sigma_c) : 0.0;
  }
  auto& histories = state.hereditary->tendons;
  if (histories.size() < state.live_tendons.size()) histories.resize(state.live_tendons.size());
  TendonHistory& h = histories[tendon];
  if (h.steps.empty()) {
    h.steps.push_back({live.t0, sigma_c});
  } else if (sigma_c != h.last_sigma_c) {
    h.steps.push_back({state.date, sigma_c - h.last_sigma_c});
  }
  h.last_sigma_c = sigma_c;
  if (!covered) return 0.0;
  const auto* kelvin = std::get_if<KelvinChainKernel>(&ctx.kernel());
  const auto phi = [&](double at, double t0) {
    return kelvin ? chain_phi(kelvin->chain, at, t0) : law.creep_coefficient(at, t0);
  };
  double sum = 0.0;
  for (const TendonStep& step : h.steps) sum += step.dsigma * (phi(t, step.date) - phi(state.date, step.date));
  return e_over_r > 0.0 ? sum * (ep / e_over_r) * (-1.0) : 0.0;
}

std::vector<brq_model::Load> loss_loads(PhasingState& state, const PhasingCtx& ctx, double t, double deps_sh) {
  const auto& law = ctx.law();
  std::vector<brq_model::Load> loads;
  for (std::size_t k = 0; k < state.live_tendons.size(); ++k) {
    LiveTendon& live = state.live_tendons[k];
    const TendonLosses& l = live.losses;
    const auto pos = ctx.bar_positions().find(live.bar);
    if (!(l.ap > 0.0) || pos == ctx.bar_positions().end()) continue;
    if (!state.active_bars.contains(live.bar)) {
      throw AnalysisError(AnalysisError::PhasageDeactivatedTendonBar{live.bar, t});
    }
    const std::size_t i = pos->second;
    const bool covered = covered_by_law(law, ctx.model().bars[i]);
    const double e_mod = ctx.moduli()[i];
    const Rigidity rig = effective_rig(ctx, state.section_overrides, i);
    const double sigma_c =
        tendon_level_stress_coupled(state.acc.bar_forces[i], live, l.bonded, e_mod, rig[0], rig[2]).first;
    const double creep = tendon_creep_term(state, ctx, k, sigma_c, e_mod, covered, t);
    const double relax =
        (5.0 / 6.0) * (relaxation_after(l, 24.0 * (t - live.t0)) - relaxation_after(l, 24.0 * (state.date - live.t0)));
    const double shrink = covered ? l.ep * deps_sh : 0.0;
    double dp = l.ap * (relax + shrink + creep);
    if (live.manual_loss_credit > 0.0 && dp > 0.0) {
      const double take = std::min(live.manual_loss_credit, dp);
      live.manual_loss_credit -= take;
      dp -= take;
    }
    if (dp == 0.0) continue;
    append_force_change(ctx, live, -dp, state.acc.bar_forces[i].length, loads);
    live.force -= dp;
  }
  return loads;
}

}  // namespace

void date(PhasingState& state, const PhasingCtx& ctx, const event::Date& e) {
  const double t = e.t;
  refuse_non_finite_date(t);
  if (t < state.date) throw AnalysisError(AnalysisError::PhasageDateBackward{state.date, t});
  if (!state.active_cables.empty()) {
    throw AnalysisError(AnalysisError::CablePhase{
        {CablePhaseReject::DatedIntervalWithActiveCables,
         "Date(" + brq_model::num(t) +
             ") with ACTIVE cable elements: the cable-creep coupling of the interval is not implemented (docs/21 "
             "s.5.4 rule 4) — advance the clock before activating cables, or keep the cable stages date-free"}});
  }
  const double shr_t = ctx.law().shrinkage(t);
  const double deps_sh = shr_t - state.shr_prev;
  if (state.regime != AnalysisRegime::Linear) {
    // Only second_order on kelvin_chain passes the regime guard; no tendon tracks losses here.
    std::vector<brq_model::Load> creep = nonlinear_creep_loads(state, ctx, {state.date, t, deps_sh});
    refuse_non_finite_creep(creep, state.date, t);
    if (!creep.empty()) {
      solve_into(state, ctx, state.ledgers.s_g, std::move(creep), "date-creep", Redistribution::Skip);
      note_nonlinear_solve(state, "Date creep", t);
    }
    state.date = t;
    state.shr_prev = shr_t;
    return;
  }
  std::vector<brq_model::Load> creep = creep_loads(state, ctx, {state.date, t, deps_sh});
  refuse_non_finite_creep(creep, state.date, t);
  if (!creep.empty()) solve_into(state, ctx, state.ledgers.s_g, std::move(creep), "date-creep", Redistribution::Skip);
  std::vector<brq_model::Load> losses = loss_loads(state, ctx, t, deps_sh);
  if (!losses.empty()) solve_into(state, ctx, state.ledgers.s_dp, std::move(losses), "date-losses", Redistribution::Skip);
  state.date = t;
  state.shr_prev = shr_t;
}

}  // namespace brq_analysis::phasing::handlers
