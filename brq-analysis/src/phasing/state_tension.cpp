// Tensioning of new tendons: input checks, friction and anchorage set-back losses, the tensioning
// increment and the elastic shortening of the tendons tensioned before.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/phasing_state.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_model/number_text.hpp"
#include "live_tendon_loads.hpp"

namespace brq_analysis::phasing {

namespace {

AnalysisError tendon_refusal(Id bar, const std::string& detail) {
  return AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(
      "phasage tendon on bar " + std::to_string(bar) + ": " + detail)));
}

// Every number the loss chain reads must be finite; friction must not raise the force, and an
// anchorage set-back under friction needs the distance over which friction acts.
void check_tendon_inputs(const TendonWithLosses& t) {
  const Tendon& g = t.tendon;
  const TendonLosses& l = t.losses;
  std::vector<std::pair<const char*, double>> values = {
      {"e_start", g.e_start}, {"e_mid", g.e_mid}, {"e_end", g.e_end}, {"force", g.force},
      {"p0", l.p0},           {"mu", l.mu},       {"alpha", l.alpha}, {"k", l.k},
      {"s", l.s},             {"delta", l.delta}, {"ep", l.ep},       {"ap", l.ap},
      {"sigma_pi", l.sigma_pi}, {"fpk", l.fpk}};
  if (const auto& bond = l.pretension) {
    values.insert(values.end(), {{"l_bt", bond->l_bt},
                                 {"origin_offset", bond->origin_offset},
                                 {"extremity_offset", bond->extremity_offset}});
    if (const auto* bilin = std::get_if<brq_model::prestress::BondLaw::Bilineaire>(&bond->law.form)) {
      values.insert(values.end(), {{"lg1", bilin->lg1}, {"bond alpha", bilin->alpha}});
    }
  }
  for (const auto& [name, value] : values) {
    if (!std::isfinite(value)) {
      throw tendon_refusal(g.bar, std::string(name) + " = " + brq_model::num(value) + " is not finite");
    }
  }
  for (const auto& [name, value] : {std::pair{"mu", l.mu}, std::pair{"k", l.k}}) {
    if (value < 0.0) {
      throw tendon_refusal(g.bar, std::string("friction coefficient ") + name + " = " + brq_model::num(value) +
                                      " is negative");
    }
  }
  const bool friction = l.mu * std::abs(l.alpha) + l.k > 0.0;
  if (l.ap > 0.0 && l.ep > 0.0 && l.delta > 0.0 && friction && !(l.s > 0.0)) {
    throw tendon_refusal(g.bar, "the anchorage set-back needs s > 0 when friction acts (s = " +
                                    brq_model::num(l.s) + ")");
  }
}

// The tendon force at `s` after friction and the anchorage set-back, on a bar of chord `length`.
double force_after_instantaneous_losses(const TendonWithLosses& t, double length) {
  const TendonLosses& l = t.losses;
  const double p0 = l.p0 > 0.0 ? l.p0 : t.tendon.force;
  const double phi_f = std::exp(-(l.mu * std::abs(l.alpha) + l.k * std::max(l.s, 0.0)));
  double set_back = 0.0;
  if (l.ap > 0.0) {
    const double p = l.s > 0.0 ? (p0 / l.ap) * (l.mu * std::abs(l.alpha) + l.k * l.s) / l.s : 0.0;
    double dsigma = 0.0;
    if (l.ep <= 0.0 || l.delta <= 0.0) {
      dsigma = 2.0 * p * (0.0 - l.s);
    } else {
      const double p_plus = std::max(p, 0.0);
      const double lambda = p_plus > 0.0 ? std::sqrt(l.ep * l.delta / p_plus) : 0.0;
      if (p_plus > 0.0 && lambda < length) {
        dsigma = 2.0 * p * (lambda - l.s);
      } else {  // the set-back reaches the whole length
        dsigma = p_plus * length + l.ep * l.delta / length - 2.0 * p * l.s;
      }
    }
    set_back = l.ap * std::max(dsigma, 0.0);
  }
  return p0 * phi_f - set_back;
}

}  // namespace

void PhasingState::tension(const PhasingCtx& ctx, std::span<const TendonWithLosses> tendons) {
  const std::size_t tensioned_before = live_tendons.size();
  std::vector<brq_model::Load> loads;
  for (const TendonWithLosses& t : tendons) {
    const auto pos = ctx.bar_positions().find(t.tendon.bar);
    if (pos == ctx.bar_positions().end() || !active_bars.contains(t.tendon.bar)) {
      throw AnalysisError(AnalysisError::PhasageInactiveLoadBar{t.tendon.bar});
    }
    check_tendon_inputs(t);
    const double length = acc.bar_forces[pos->second].length;
    const double force = force_after_instantaneous_losses(t, length);
    if (!std::isfinite(force))
      throw tendon_overflow(t.tendon.bar, "the force after the instantaneous losses passes the largest finite number");
    if (force < 0.0) {
      throw tendon_refusal(t.tendon.bar, "the force after the instantaneous losses is " + brq_model::num(force) +
                                             ", below zero");
    }
    LiveTendon live;
    static_cast<Tendon&>(live) = t.tendon;
    live.force = force;
    live.losses = t.losses;
    if (live.losses.sigma_pi <= 0.0 && live.losses.ap > 0.0) live.losses.sigma_pi = force / live.losses.ap;
    live.t0 = date;
    live.manual_loss_credit = 0.0;
    // Built even for a strand on its bench, so that its bond profile is checked now.
    std::vector<brq_model::Load> set = tendon_full_load_set(ctx, live, live.losses.pretension, length);
    if (!on_bench(live.losses)) std::move(set.begin(), set.end(), std::back_inserter(loads));
    live_tendons.push_back(std::move(live));
    if (hereditary) hereditary->tendons.emplace_back();
  }
  const auto hinge_list = hinge_ledger();
  const ActiveView active = view(hinge_list);
  const CaseResult inc = ctx.solve_increment(active, acc.u_full, std::move(loads));
  add_increment(ctx, ledgers.s_po, inc, "prestress");
  if (!tendons.empty()) regime_stamps.push_back({"prestress", regime});
  // Only the tendons tensioned before this event shorten under it; the fresh ones are set aside
  // and put back even when the redistribution fails.
  struct SetAside {
    std::vector<LiveTendon>& live;
    std::vector<LiveTendon> fresh;
    ~SetAside() { std::move(fresh.begin(), fresh.end(), std::back_inserter(live)); }
  } aside{live_tendons,
          {std::make_move_iterator(live_tendons.begin() + static_cast<std::ptrdiff_t>(tensioned_before)),
           std::make_move_iterator(live_tendons.end())}};
  live_tendons.resize(tensioned_before);
  apply_elastic_redistribution(ctx, active, acc, ledgers.s_po, live_tendons, inc.bar_forces, regime, regime_stamps);
}

}  // namespace brq_analysis::phasing
