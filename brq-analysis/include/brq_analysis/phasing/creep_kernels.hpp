// Creep and shrinkage of staged concrete bars as imposed strains: the rigidities in force, the
// strains of a bar's internal forces under a creep factor, the per-bar stress histories of the
// hereditary kernels and the rate-type bank of the Kelvin-chain kernel.
//
// Creep rebuilds a bar's moments from its end forces and the degree-1 and 2 span coefficients
// only: a point load inside a bar is creep-loaded as if spread. Put nodes under concentrated
// loads that creep.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_model/hereditary/kelvin_chain.hpp"

namespace brq_analysis::phasing {

using Rigidity = std::array<double, 3>;  // [E·A, E·Iy, E·Iz]
using EndValues = std::array<double, 12>;

// The bar at model position i: its overriding section's mid-length properties with its own E, or
// the context's triple.
Rigidity effective_rig(const PhasingCtx& ctx, const std::map<Id, Id>& section_overrides, std::size_t i);

// Internal forces at ξ rebuilt from the end forces and the degree-1 and 2 span coefficients.
struct SectionForces {
  double n = 0.0;
  double my = 0.0;
  double mz = 0.0;
};
SectionForces creep_section_forces(const BarForces& record, double xi);

// value / rigidity, 0 for a zero rigidity.
double quotient_or_zero(double value, double rigidity);

// The strains [N·a·b/EA − ε₀, 0, −My·a·b/EIy, Mz·a·b/EIz] at the origin, mid-span and extremity
// of the record's bar, a quotient with a zero rigidity taken as 0; none when all twelve are zero.
std::optional<brq_model::Load> creep_strain_load(const BarForces& record, const Rigidity& rig, double a,
                                                 double b, double eps0);

// A change of a bar's local end forces and the date it was recorded.
struct HistoryEntry {
  EndValues df{};
  double t0 = 0.0;
};

// One step of a live tendon's stress history.
struct TendonStep {
  double date = 0.0;
  double dsigma = 0.0;
};
struct TendonHistory {
  std::vector<TendonStep> steps;
  double last_sigma_c = 0.0;
};

// Per bar and per chain unit, twelve internal variables relaxing towards their targets.
struct KelvinBank {
  std::vector<std::vector<brq_model::hereditary::KelvinState>> units;  // [bar][component]
  std::vector<std::size_t> folded;  // history entries of each bar already in the targets

  KelvinBank(std::size_t bars, const brq_model::hereditary::KelvinChain& chain);

  // Folds the entries recorded since the last window into the targets and relaxes over
  // [t_a, t_b]; per bar, the twelve creep increments of the window in end-force units.
  std::vector<EndValues> advance_window(const brq_model::hereditary::KelvinChain& chain,
                                        const std::vector<std::vector<HistoryEntry>>& histories,
                                        double t_a, double t_b);
};

struct HereditaryState {
  std::vector<std::vector<HistoryEntry>> histories;  // per model bar, recording order
  std::vector<EndValues> last_forces;                // per model bar
  std::vector<TendonHistory> tendons;                // per live tendon
  std::optional<KelvinBank> bank;                    // kelvin_chain only

  static HereditaryState create(std::size_t bars, const brq_model::hereditary::KelvinChain* chain);
};

// φ_c(t, t0) of a fitted chain, 0 when t <= t0.
double chain_phi(const brq_model::hereditary::KelvinChain& chain, double t, double t0);

// True when the law names no material or names the bar's.
bool covered_by_law(const brq_model::creep::TimeDependentConcrete& law, const brq_model::Bar& bar);

// The creep factors of one window for the per-bar maps.
struct CreepWindow {
  double t_a = 0.0;
  double t_b = 0.0;
  double d_eps_sh = 0.0;  // free shrinkage over the window
};

// One_shot: each active covered bar's accumulated record under Δφ of its age origin
// (`age_origin[i]`, days). Loads in bar order, identical on any number of threads.
std::vector<brq_model::Load> one_shot_creep_loads(const PhasingCtx& ctx, const std::set<Id>& active,
                                                  const std::map<Id, Id>& section_overrides,
                                                  const CaseResult& acc, std::span<const double> age_origin,
                                                  const CreepWindow& window);

// Volterra and Kelvin chain: the creep of each active covered bar's recorded stress changes.
std::vector<brq_model::Load> hereditary_creep_loads(const PhasingCtx& ctx, const CreepKernel& kernel,
                                                    const std::set<Id>& active,
                                                    const std::map<Id, Id>& section_overrides,
                                                    const CaseResult& acc, const HereditaryState& state,
                                                    const CreepWindow& window);

// The Kelvin-chain window under the second-order regime: each active covered bar's creep of the
// window in end-force units (`window_creep[i]`, from KelvinBank::advance_window) as strains with
// a = r, b = 1, less the window's free shrinkage on the axial strains. Loads in bar order.
std::vector<brq_model::Load> kelvin_window_creep_loads(const PhasingCtx& ctx, const std::set<Id>& active,
                                                       const std::map<Id, Id>& section_overrides,
                                                       const CaseResult& acc, std::span<const EndValues> window_creep,
                                                       const CreepWindow& window);

// The held-load creep map: every covered bar of `forces` with the caller's rigidities and factors.
std::vector<brq_model::Load> legacy_creep_loads(const brq_model::Model& model,
                                                const brq_model::creep::TimeDependentConcrete& law,
                                                const CaseResult& forces, std::span<const Rigidity> rig,
                                                double a, double b, double eps0);

}  // namespace brq_analysis::phasing
