// The per-bar creep maps of a clock window (one_shot, hereditary, held load) on the worker pool,
// loads collected in bar order; the hereditary state and the Kelvin rate bank.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "brq_analysis/phasing/creep_kernels.hpp"
#include "brq_model/ordered_parallel.hpp"

namespace brq_analysis::phasing {

namespace {

constexpr std::size_t kPlainGrain = 64;        // one strain evaluation per bar
constexpr std::size_t kHereditaryGrain = 16;   // a walk over the bar's history per bar

// The per-bar order is kept for the bars that produced a load; nullopt entries drop out.
std::vector<brq_model::Load> collect(std::vector<std::optional<brq_model::Load>> per_bar) {
  std::vector<brq_model::Load> out;
  for (auto& load : per_bar)
    if (load) out.push_back(std::move(*load));
  return out;
}

}  // namespace

// A law without a material covers every bar; otherwise it covers only bars of that material.
bool covered_by_law(const brq_model::creep::TimeDependentConcrete& law, const brq_model::Bar& bar) {
  return !law.material || *law.material == bar.material;
}

// phi is the sum over units of w_k·(1 − e^(−(t−t0)/τ_k)). It is zero unless t > t0, and a NaN time
// also gives zero. For example, a single unit with w = 2, τ = 10 and t − t0 = 10 gives about
// 1.264. Any weights or taus beyond the shorter list are ignored.
double chain_phi(const brq_model::hereditary::KelvinChain& chain, double t, double t0) {
  if (!(t > t0)) return 0.0;
  const std::vector<double> w = chain.coeffs_at(t0);
  const std::size_t n = std::min(w.size(), chain.taus.size());
  double phi = 0.0;
  for (std::size_t k = 0; k < n; ++k) phi += w[k] * (1.0 - std::exp(-(t - t0) / chain.taus[k]));
  return phi;
}

std::vector<brq_model::Load> one_shot_creep_loads(const PhasingCtx& ctx, const std::set<Id>& active,
                                                  const std::map<Id, Id>& section_overrides,
                                                  const CaseResult& acc, std::span<const double> age_origin,
                                                  const CreepWindow& window) {
  const auto& law = ctx.law();
  const auto& bars = ctx.model().bars;
  const double r = law.creep_strain_ratio();
  return collect(brq_model::parallel_map_ordered<std::optional<brq_model::Load>>(
      acc.bar_forces.size(), kPlainGrain, [&](std::size_t i) -> std::optional<brq_model::Load> {
        // Bars past the model's bar list, inactive bars and bars outside the law give no load.
        if (i >= bars.size() || !active.contains(bars[i].id) || !covered_by_law(law, bars[i])) return std::nullopt;
        const double t0 = age_origin[i];
        // The window's creep increment is the coefficient at t_b minus the coefficient at t_a,
        // both from the bar's own age origin. It is applied to the accumulated bar forces, with
        // the window shrinkage passed alongside.
        const double dphi = law.creep_coefficient(window.t_b, t0) - law.creep_coefficient(window.t_a, t0);
        return creep_strain_load(acc.bar_forces[i], effective_rig(ctx, section_overrides, i), r, dphi,
                                 window.d_eps_sh);
      }));
}

std::vector<brq_model::Load> hereditary_creep_loads(const PhasingCtx& ctx, const CreepKernel& kernel,
                                                    const std::set<Id>& active,
                                                    const std::map<Id, Id>& section_overrides,
                                                    const CaseResult& acc, const HereditaryState& state,
                                                    const CreepWindow& window) {
  // A one-shot kernel has no history to walk, so reaching this map with one is a logic error.
  if (std::holds_alternative<OneShotKernel>(kernel)) {
    throw std::logic_error("phasing: hereditary creep map reached by a one_shot run");
  }
  // chain is null for any other kernel, and then the law's creep coefficient serves as phi.
  const auto* chain = std::get_if<KelvinChainKernel>(&kernel);
  const auto& law = ctx.law();
  const auto& bars = ctx.model().bars;
  const double r = law.creep_strain_ratio();
  const auto phi = [&](double t, double t0) {
    return chain ? chain_phi(chain->chain, t, t0) : law.creep_coefficient(t, t0);
  };
  // Only indices present in all three lists are mapped.
  const std::size_t n = std::min({acc.bar_forces.size(), bars.size(), state.histories.size()});
  return collect(brq_model::parallel_map_ordered<std::optional<brq_model::Load>>(
      n, kHereditaryGrain, [&](std::size_t i) -> std::optional<brq_model::Load> {
        if (!active.contains(bars[i].id) || !covered_by_law(law, bars[i])) return std::nullopt;
        const Rigidity rig = effective_rig(ctx, section_overrides, i);
        std::array<brq_model::F4, 3> sums{};
        // Each history entry is a force increment applied at its own t0. Its creep over the window
        // becomes a strain load, and the start, mid and end strains are summed across entries.
        for (const auto& entry : state.histories[i]) {
          const double dphi = phi(window.t_b, entry.t0) - phi(window.t_a, entry.t0);
          // An entry whose phi does not change over the window contributes nothing and is skipped.
          if (dphi == 0.0) continue;
          BarForces record;
          record.bar = bars[i].id;
          record.length = acc.bar_forces[i].length;
          record.f_local = entry.df;
          const auto load = creep_strain_load(record, rig, r, dphi, 0.0);
          if (!load) continue;
          // std::get throws bad_variant_access if the load is not the parabolic imposed-strain
          // alternative.
          const auto& strain = std::get<brq_model::load::ImposedStrainParabolic>(*load);
          const brq_model::F4* parts[3] = {&strain.e0, &strain.emid, &strain.e1};
          for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t c = 0; c < 4; ++c) sums[j][c] += (*parts[j])[c];
        }
        bool any = false;
        for (auto& s4 : sums) {
          // Shrinkage is taken off component 0 of each station once per bar, not once per entry;
          // that is why 0.0 was passed as shrinkage above.
          s4[0] -= window.d_eps_sh;
          for (double v : s4) any = any || v != 0.0;
        }
        // A bar whose summed strains are all zero yields no load.
        if (!any) return std::nullopt;
        return brq_model::load::ImposedStrainParabolic{bars[i].id, sums[0], sums[1], sums[2]};
      }));
}

// The creep for the window is already computed per bar end by the Kelvin bank. It is passed as the
// force record with a creep factor of 1.0, so it drives the strain directly.
std::vector<brq_model::Load> kelvin_window_creep_loads(const PhasingCtx& ctx, const std::set<Id>& active,
                                                       const std::map<Id, Id>& section_overrides,
                                                       const CaseResult& acc, std::span<const EndValues> window_creep,
                                                       const CreepWindow& window) {
  const auto& law = ctx.law();
  const auto& bars = ctx.model().bars;
  const double r = law.creep_strain_ratio();
  const std::size_t n = std::min({acc.bar_forces.size(), bars.size(), window_creep.size()});
  return collect(brq_model::parallel_map_ordered<std::optional<brq_model::Load>>(
      n, kHereditaryGrain, [&](std::size_t i) -> std::optional<brq_model::Load> {
        if (!active.contains(bars[i].id) || !covered_by_law(law, bars[i])) return std::nullopt;
        BarForces record;
        record.bar = bars[i].id;
        record.length = acc.bar_forces[i].length;
        record.f_local = window_creep[i];
        const auto load = creep_strain_load(record, effective_rig(ctx, section_overrides, i), r, 1.0, 0.0);
        brq_model::load::ImposedStrainParabolic strain =
            load ? std::get<brq_model::load::ImposedStrainParabolic>(*load)
                 : brq_model::load::ImposedStrainParabolic{bars[i].id, {}, {}, {}};
        bool any = false;
        for (brq_model::F4* part : {&strain.e0, &strain.emid, &strain.e1}) {
          (*part)[0] -= window.d_eps_sh;
          for (double v : *part) any = any || v != 0.0;
        }
        if (!any) return std::nullopt;
        return strain;
      }));
}

// The fixed a, b and eps0 are applied to every bar the law covers, with no active-set filter and
// no window or age.
std::vector<brq_model::Load> legacy_creep_loads(const brq_model::Model& model,
                                                const brq_model::creep::TimeDependentConcrete& law,
                                                const CaseResult& forces, std::span<const Rigidity> rig,
                                                double a, double b, double eps0) {
  const std::size_t n = std::min({model.bars.size(), forces.bar_forces.size(), rig.size()});
  return collect(brq_model::parallel_map_ordered<std::optional<brq_model::Load>>(
      n, kPlainGrain, [&](std::size_t i) -> std::optional<brq_model::Load> {
        if (!covered_by_law(law, model.bars[i])) return std::nullopt;
        return creep_strain_load(forces.bar_forces[i], rig[i], a, b, eps0);
      }));
}

// Each bar gets twelve Kelvin states, one per end-force component, all starting from
// chain.state(). folded counts the history entries already added.
KelvinBank::KelvinBank(std::size_t bars, const brq_model::hereditary::KelvinChain& chain)
    : units(bars, std::vector<brq_model::hereditary::KelvinState>(12, chain.state())), folded(bars, 0) {}

std::vector<EndValues> KelvinBank::advance_window(const brq_model::hereditary::KelvinChain& chain,
                                                  const std::vector<std::vector<HistoryEntry>>& histories,
                                                  double t_a, double t_b) {
  std::vector<EndValues> out(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (i < histories.size()) {
      // Only entries appended since the last window are folded in, so each increment adds its
      // stress once.
      for (std::size_t e = folded[i]; e < histories[i].size(); ++e) {
        const auto w = chain.coeffs_at(histories[i][e].t0);
        // coeffs_at(t0) weights each increment by the age at which it was applied.
        for (std::size_t c = 0; c < 12; ++c) units[i][c].add_stress(w, histories[i][e].df[c]);
      }
      folded[i] = histories[i].size();
    }
    for (std::size_t c = 0; c < 12; ++c) {
      const double before = units[i][c].total_creep();
      // The creep over the window is the change in total creep across an advance of t_b − t_a.
      units[i][c].advance(t_b - t_a);
      out[i][c] = units[i][c].total_creep() - before;
    }
  }
  return out;
}

// Each bar gets one empty history slot and one last-forces slot. The Kelvin bank exists only when
// a chain is given.
HereditaryState HereditaryState::create(std::size_t bars, const brq_model::hereditary::KelvinChain* chain) {
  HereditaryState state;
  state.histories.resize(bars);
  state.last_forces.resize(bars);
  if (chain) state.bank.emplace(bars, *chain);
  return state;
}

}  // namespace brq_analysis::phasing
