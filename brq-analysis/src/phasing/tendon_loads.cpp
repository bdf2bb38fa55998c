// Equivalent loads of parabolic tendons, the concrete stress at their level, their elastic
// shortening under an increment, and the spring-back of removed supports.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/creep_kernels.hpp"
#include "brq_analysis/phasing/tendon_loads.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_elements/frame.hpp"
#include "brq_model/load_segment.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::phasing {

namespace {

using brq_model::Load;
using brq_model::LoadFrame;
using brq_model::prestress::BenchState;
using brq_model::prestress::PretensionBond;
using V3 = std::array<double, 3>;

// End slopes of the parabola through e_start, e_mid, e_end.
struct Profile {
  double slope_start = 0.0;
  double slope_end = 0.0;
  double sag = 0.0;
};

Profile profile_of(const Tendon& t, double length) {
  Profile p;
  if (length > 0.0) {
    p.slope_start = (4.0 * t.e_mid - 3.0 * t.e_start - t.e_end) / length;
    p.slope_end = (t.e_start - 4.0 * t.e_mid + 3.0 * t.e_end) / length;
  }
  p.sag = t.sag();
  return p;
}

double eccentricity_at(const Tendon& t, double xi) {
  const double g = 4.0 * t.e_mid - 3.0 * t.e_start - t.e_end;
  const double u = 2.0 * (t.e_start - 2.0 * t.e_mid + t.e_end);
  return t.e_start + g * xi + u * xi * xi;
}

std::optional<brq_elements::BarFrame> frame_of(const PhasingCtx& ctx, Id bar_id, const brq_model::Bar** bar) {
  const auto it = ctx.index().bars.find(bar_id);
  if (it == ctx.index().bars.end()) return std::nullopt;
  const auto& m = ctx.model();
  *bar = &m.bars[it->second];
  try {
    return brq_elements::bar_frame(m.nodes[ctx.index().nodes.at((*bar)->n1)].pos,
                                   m.nodes[ctx.index().nodes.at((*bar)->n2)].pos, **bar);
  } catch (const brq_elements::ElemError&) {
    throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::bad_reference(
        "tendon bar " + std::to_string(bar_id) + " local frame: ZeroLength")));
  }
}

Load nodal_load(Id node, const V3& force, const V3& moment) {
  return brq_model::load::NodalForce{node, {force[0], force[1], force[2], moment[0], moment[1], moment[2]}};
}

V3 combine(double a, const V3& u, double b, const V3& v) {
  return {a * u[0] + b * v[0], a * u[1] + b * v[1], a * u[2] + b * v[2]};
}

V3 scaled(double a, const V3& u) { return {a * u[0], a * u[1], a * u[2]}; }

// Abscissae where the bonded fraction changes its formula: the ends, each ramp's start, kinks
// and end, and where the two ramps meet. The fraction is f(min(x + o₁, L − x + o₂)) for a law f
// that does not fall, so the two ramps meet where the two distances are equal.
std::vector<double> bond_breakpoints(const PretensionBond& bond, double length) {
  std::vector<double> kinks{0.0, bond.l_bt};
  if (const auto* bi = std::get_if<brq_model::prestress::BondLaw::Bilineaire>(&bond.law.form))
    kinks.push_back(bi->lg1);
  const bool both = bond.origin_transfer && bond.extremity_transfer;
  const double meet = (length + bond.extremity_offset - bond.origin_offset) / 2.0;
  std::vector<double> at{0.0, length};
  if (both) at.push_back(meet);
  for (const double s : kinks) {
    if (bond.origin_transfer && !(both && s - bond.origin_offset > meet)) at.push_back(s - bond.origin_offset);
    if (bond.extremity_transfer && !(both && length + bond.extremity_offset - s < meet))
      at.push_back(length + bond.extremity_offset - s);
  }
  std::erase_if(at, [&](double x) { return !(x >= 0.0 && x <= length); });
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  return at;
}

// The bond shear flow P·f′(x) as one linear axial load per piece of the bar where the fraction
// is one polynomial (at most quadratic for every law): its derivative through f at the piece's
// ends and middle, so that the flow over a piece sums to P times the fraction's change there
// and the axial force follows −P·f(x) along the whole bar. Pieces without flow (the plateau)
// load nothing.
std::vector<Load> bond_shear_flow(const Tendon& t, const PretensionBond& bond, double length) {
  std::vector<Load> out;
  if (!(length > 0.0)) return out;
  const std::vector<double> at = bond_breakpoints(bond, length);
  for (std::size_t k = 0; k + 1 < at.size(); ++k) {
    const double a = at[k], b = at[k + 1], h = b - a;
    if (brq_model::loads_nothing(a / length, b / length)) continue;
    const double fa = bond.fraction_at(a, length), fm = bond.fraction_at(a + h / 2.0, length),
                 fb = bond.fraction_at(b, length);
    const double wa = t.force * (4.0 * fm - 3.0 * fa - fb) / h;
    const double wb = t.force * (fa - 4.0 * fm + 3.0 * fb) / h;
    if (wa == 0.0 && wb == 0.0) continue;
    out.push_back(brq_model::load::BarLinear{
        t.bar, LoadFrame::Local, {wa, 0.0, 0.0}, {wb, 0.0, 0.0}, a / length, b / length});
  }
  return out;
}

std::vector<Load> plain_set(const PhasingCtx& ctx, const Tendon& t, double length) {
  std::vector<Load> out;
  out.push_back(brq_model::load::BarUniform{t.bar, LoadFrame::Local, {0.0, t.balancing_udl(length), 0.0}});
  for (auto& anchor : tendon_anchor_loads(ctx, t)) out.push_back(std::move(anchor));
  return out;
}

std::vector<Load> bonded_set(const PhasingCtx& ctx, const Tendon& t, const PretensionBond& bond, double length) {
  const brq_model::Bar* bar = nullptr;
  const auto frame = frame_of(ctx, t.bar, &bar);
  if (!frame) return {};
  const Profile p = profile_of(t, frame->length);
  const double f0 = bond.fraction_at(0.0, length), fl = bond.fraction_at(length, length);
  const double fm = bond.fraction_at(length / 2.0, length);
  const double pf = t.force;
  std::vector<Load> out;
  out.push_back(nodal_load(bar->n1, combine(pf * f0, frame->x, pf * fm * p.slope_start, frame->y),
                           scaled(-pf * fm * t.e_start, frame->z)));
  out.push_back(nodal_load(bar->n2, combine(-pf * fl, frame->x, -pf * fm * p.slope_end, frame->y),
                           scaled(pf * fm * t.e_end, frame->z)));
  for (Load& piece : bond_shear_flow(t, bond, length)) out.push_back(std::move(piece));
  if (length > 0.0 && fm != 0.0) {
    const double w = fm * t.balancing_udl(length);
    if (w != 0.0) out.push_back(brq_model::load::BarUniform{t.bar, LoadFrame::Local, {0.0, w, 0.0}});
  }
  return out;
}

bool finite_values(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The force times the eccentricities, slopes and bond fractions: the loads a tendon set holds.
bool finite_load(const Load& load) {
  if (const auto* f = std::get_if<brq_model::load::NodalForce>(&load)) return finite_values(f->values);
  if (const auto* u = std::get_if<brq_model::load::BarUniform>(&load)) return finite_values(u->w);
  if (const auto* l = std::get_if<brq_model::load::BarLinear>(&load)) return finite_values(l->w1) && finite_values(l->w2);
  return true;
}

}  // namespace

AnalysisError tendon_overflow(Id bar, std::string_view what) {
  return AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::overflow(
      brq_model::fmt("phasage tendon on bar {}: {}", bar, what))));
}

double Tendon::sag() const { return e_mid - (e_start + e_end) / 2.0; }

double Tendon::balancing_udl(double length) const {
  // A NaN length is no length ≤ 0: it gives NaN, not the zero of a missing bar.
  return length <= 0.0 ? 0.0 : -8.0 * force * sag() / (length * length);
}

std::vector<Load> tendon_anchor_loads(const PhasingCtx& ctx, const Tendon& tendon) {
  const brq_model::Bar* bar = nullptr;
  const auto frame = frame_of(ctx, tendon.bar, &bar);
  if (!frame) return {};
  const Profile p = profile_of(tendon, frame->length);
  const double pf = tendon.force;
  return {nodal_load(bar->n1, combine(pf, frame->x, pf * p.slope_start, frame->y),
                     scaled(-pf * tendon.e_start, frame->z)),
          nodal_load(bar->n2, combine(-pf, frame->x, -pf * p.slope_end, frame->y),
                     scaled(pf * tendon.e_end, frame->z))};
}

namespace {

std::vector<Load> load_set(const PhasingCtx& ctx, const Tendon& tendon, const std::optional<PretensionBond>& bond,
                           double length) {
  if (!bond) return plain_set(ctx, tendon, length);
  try {
    bond->validate();
  } catch (const brq_model::prestress::BondError& e) {
    throw AnalysisError(AnalysisError::PretensionBond{e.what(), tendon.bar});
  }
  const bool fully_bonded =
      bond->state == BenchState::Transferred && !bond->origin_transfer && !bond->extremity_transfer;
  if (fully_bonded) return plain_set(ctx, tendon, length);
  return bonded_set(ctx, tendon, *bond, length);
}

}  // namespace

std::vector<Load> tendon_full_load_set(const PhasingCtx& ctx, const Tendon& tendon,
                                       const std::optional<PretensionBond>& bond, double length) {
  // Losses and elastic shortening reach the loads as a change of force, computed from stresses at
  // the tendon's level; with eccentricities near the largest double those products overflow.
  if (!std::isfinite(tendon.force))
    throw tendon_overflow(tendon.bar, "its force, or a change of it by losses or elastic shortening, passes the "
                                      "largest finite number");
  std::vector<Load> loads = load_set(ctx, tendon, bond, length);
  if (!std::all_of(loads.begin(), loads.end(), finite_load))
    throw tendon_overflow(tendon.bar, "its equivalent loads (its force times its eccentricities and slopes) pass the "
                                      "largest finite number");
  return loads;
}

std::pair<double, double> tendon_level_stress_coupled(const BarForces& record, const Tendon& tendon, bool bonded,
                                                      double e, double ea, double eiz) {
  const auto strain_at = [&](double xi, double ecc) {
    const SectionForces f = creep_section_forces(record, xi);
    return quotient_or_zero(f.n, ea) - quotient_or_zero(ecc * f.mz, eiz);
  };
  double eps = 0.0;
  if (bonded) {
    eps = strain_at(0.5, tendon.e_mid);
  } else {
    constexpr double points[3] = {0.1127016653792583, 0.5, 0.8872983346207417};
    constexpr double weights[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};
    for (std::size_t i = 0; i < 3; ++i) eps += weights[i] * strain_at(points[i], eccentricity_at(tendon, points[i]));
  }
  return {e * eps, eps};
}

void apply_elastic_redistribution(const PhasingCtx& ctx, const ActiveView& view, CaseResult& acc,
                                  CaseResult& s_po, std::vector<LiveTendon>& live,
                                  const BarRecords& increment, AnalysisRegime regime,
                                  std::vector<RegimeStamp>& stamps) {
  std::vector<Load> loads;
  for (auto& tendon : live) {
    const auto& losses = tendon.losses;
    const bool released = !losses.pretension || losses.pretension->state == BenchState::Transferred;
    if (!(losses.ap > 0.0) || !(losses.ep > 0.0) || !released) continue;
    const auto pos = ctx.bar_positions().find(tendon.bar);
    if (pos == ctx.bar_positions().end() || pos->second >= increment.size()) continue;
    const std::size_t i = pos->second;
    const double e = ctx.moduli()[i];
    const Rigidity rig = effective_rig(ctx, view.section_overrides, i);
    const double sigma_c =
        tendon_level_stress_coupled(increment[i], tendon, losses.bonded, e, rig[0], rig[2]).first;
    const double dp = e > 0.0 ? losses.ap * (losses.ep / e) * (-sigma_c) : 0.0;
    if (dp == 0.0) continue;
    Tendon unloading = tendon;
    unloading.force = -dp;
    for (auto& load : tendon_full_load_set(ctx, unloading, losses.pretension, acc.bar_forces[i].length))
      loads.push_back(std::move(load));
    tendon.force -= dp;
  }
  if (loads.empty()) return;
  const CaseResult inc = ctx.solve_increment(view, acc.u_full, std::move(loads));
  constexpr std::string_view kIncrement = "phasage redistribution increment";
  accumulate_finite(acc, inc, ctx.model(), kIncrement, "the accumulated state");
  accumulate_finite(s_po, inc, ctx.model(), kIncrement, "the S(Po) ledger");
  stamps.push_back({"redistribution", regime});
}

std::pair<std::vector<Load>, std::vector<std::size_t>> release_supports(
    std::span<const Id> nodes, std::set<Id>& active, const std::unordered_map<Id, std::size_t>& positions,
    std::span<const double> reactions) {
  std::pair<std::vector<Load>, std::vector<std::size_t>> out;
  for (const Id node : nodes) {
    if (active.erase(node) == 0) continue;
    const auto pos = positions.find(node);
    if (pos == positions.end()) continue;
    const std::size_t offset = 6 * pos->second;
    brq_model::F6 back{};
    bool any = false;
    for (std::size_t k = 0; k < 6; ++k) {
      const double r = offset + k < reactions.size() ? reactions[offset + k] : 0.0;
      back[k] = -r;
      any = any || r != 0.0;
    }
    if (any) out.first.push_back(brq_model::load::NodalForce{node, back});
    out.second.push_back(offset);
  }
  return out;
}

}  // namespace brq_analysis::phasing
