// Displacements between a bar's ends from the integral of its strains.
//
// Within a bar the deflection of one bending plane is d(x) = d(0) + θ(0)·x + ∫₀ˣ (x − s)·κ ds + ∫₀ˣ γ ds
// (curvature κ, shear strain γ); the axial displacement and the twist are the integrals of their
// strains. Of the four end values of a plane, the two translations fix θ(0) and the end
// rotations are met by the cubic that vanishes with its slope at neither end: the interior then
// joins the ends the element gives, whatever the rounding or the quadrature of its flexibility.
#include "strain_integral.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "brq_elements/stiffness.hpp"
#include "brq_model/section_variation.hpp"

namespace brq_analysis {

bool operator==(const VaryingSection& a, const VaryingSection& b) {
  if (a.get() == b.get()) return true;
  return a.get() != nullptr && b.get() != nullptr && *a.get() == *b.get();
}

VaryingSection varying_section(const brq_model::SectionKind& section, double e, double g) {
  if (std::holds_alternative<brq_model::SectionConstant>(section)) return {};
  return VaryingSection(std::make_shared<const BarVariation>(BarVariation{section, e, g}));
}

namespace detail {
namespace {

// Component order of the imposed strains and of the dislocation jumps.
constexpr std::size_t kAxial = 0, kTwist = 1, kCurvatureW = 2, kCurvatureV = 3, kSlipV = 4, kSlipW = 5;

void add_strain(StrainIntegrals& out, const BarImposedStrain& s, double length, double xi) {
  const double width = s.x2 - s.x1;
  if (!(width > 0.0)) return;
  const double t = (xi - s.x1) / width;
  if (!(t > 0.0)) return;
  const double m = std::min(t, 1.0), m2 = m * m, m3 = m2 * m, m4 = m3 * m;
  const auto integrals = [&](std::size_t k) {
    const auto& [a, b, c] = s.strain[k];
    const double first = a * m + b * m2 / 2.0 + c * m3 / 3.0;   // ∫₀ᵐ e dt
    const double moment = a * m2 / 2.0 + b * m3 / 3.0 + c * m4 / 4.0;  // ∫₀ᵐ t·e dt
    return std::array<double, 2>{length * width * first, length * length * width * width * (t * first - moment)};
  };
  out.u += integrals(kAxial)[0];
  out.twist += integrals(kTwist)[0];
  const auto w = integrals(kCurvatureW), v = integrals(kCurvatureV);
  out.slope_w += w[0];
  out.w += w[1];
  out.slope_v += v[0];
  out.v += v[1];
}

void add_dislocation(StrainIntegrals& out, const BarDislocation& d, double length, double xi) {
  // At the dislocation itself the origin-side value holds, except at the extremity.
  const double step = (xi > d.at || (xi == d.at && d.at >= 1.0)) ? 1.0 : 0.0;
  const double arm = std::max(xi - d.at, 0.0) * length;
  const auto& j = d.jump;
  out.u += j[kAxial] * step;
  out.twist += j[kTwist] * step;
  out.slope_w += j[kCurvatureW] * step;
  out.w += j[kCurvatureW] * arm + j[kSlipW] * step;
  out.slope_v += j[kCurvatureV] * step;
  out.v += j[kCurvatureV] * arm + j[kSlipV] * step;
}

// The cubic that corrects the integrals for the ends: deflection and slope added at ξ so that the
// plane meets translation and slope of both ends (the Hermite interpolation of the ends less that
// of the integrals, whose origin values are zero).
std::array<double, 2> end_fit(double xi, double length, double slope_end, double defl_end) {
  const double x2 = xi * xi, x3 = x2 * xi;
  const double n3 = 3.0 * x2 - 2.0 * x3, n4 = length * (x3 - x2);
  const double d3 = (6.0 * xi - 6.0 * x2) / length, d4 = 3.0 * x2 - 2.0 * xi;
  return {-n3 * defl_end - n4 * slope_end, -d3 * defl_end - d4 * slope_end};
}

double quotient(double value, double rigidity) { return rigidity != 0.0 ? value / rigidity : 0.0; }

// Panels per unit of relative length in [0, 1], each with the 8-point rule: the rigidities
// between load positions are smooth, so this is exact to rounding for every section law.
constexpr int kPanels = 8;

// The panel edges over [0, 1] and on to ξ outside it, ascending: the grid, the positions where
// the forces change their formula, and ξ.
std::vector<double> panel_edges(const BarForces& bar, double xi) {
  const double lo = std::min(0.0, xi), hi = std::max(1.0, xi);
  std::vector<double> at{lo, 0.0, 1.0, xi, hi};
  const auto add = [&](double x) {
    if (x > lo && x < hi) at.push_back(x);
  };
  for (int k = 1; k < kPanels; ++k) add(static_cast<double>(k) / kPanels);
  for (const BarLocalLoad& load : bar.local_loads) {
    if (const auto* point = std::get_if<BarPointLoad>(&load)) {
      add(std::clamp(point->at, 0.0, 1.0));
    } else if (const auto* patch = std::get_if<BarPatchLoad>(&load)) {
      add(std::clamp(patch->x1, 0.0, 1.0));
      add(std::clamp(patch->x2, 0.0, 1.0));
    } else {
      const auto& cubic = std::get<BarCubicLoad>(load);
      add(std::clamp(cubic.x1, 0.0, 1.0));
      add(std::clamp(cubic.x2, 0.0, 1.0));
    }
  }
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  return at;
}

// The strains the recovered forces cause, at ξ.
struct ElasticStrains {
  double axial, twist, curvature_v, shear_v, curvature_w, shear_w;
};

ElasticStrains elastic_strains(const BarForces& bar, const BarVariation& var, double xi) {
  const std::array<double, 6> f = bar.forces_at(xi);  // N, Ty, Tz, Mx, My, Mz
  const brq_model::Props p = brq_model::props_at(var.section, xi);
  return {quotient(f[0], var.e * p.sx),
          quotient(f[3], var.g * p.ix),
          quotient(f[5], var.e * p.iz),  // v″ = Mz/EIz
          p.sy ? quotient(f[1], var.g * *p.sy) : 0.0,
          quotient(-f[4], var.e * p.iy),  // w″ = −My/EIy
          p.sz ? quotient(f[2], var.g * *p.sz) : 0.0};
}

// Sums over part of the bar, in relative abscissa s: of each strain, and of s times each curvature.
struct StrainSums {
  ElasticStrains sum{};
  double moment_v = 0.0, moment_w = 0.0;

  void add(const ElasticStrains& e, double s, double weight) {
    sum.axial += weight * e.axial;
    sum.twist += weight * e.twist;
    sum.curvature_v += weight * e.curvature_v;
    sum.shear_v += weight * e.shear_v;
    sum.curvature_w += weight * e.curvature_w;
    sum.shear_w += weight * e.shear_w;
    moment_v += weight * s * e.curvature_v;
    moment_w += weight * s * e.curvature_w;
  }

  // The integrals from 0 to x of the sums taken over [0, x]: ∫(x − s)·κ = x·∫κ − ∫s·κ.
  StrainIntegrals integrals(double x, double length) const {
    const double l2 = length * length;
    return {length * sum.axial,
            length * sum.twist,
            length * sum.curvature_v,
            l2 * (x * sum.curvature_v - moment_v) + length * sum.shear_v,
            length * sum.curvature_w,
            l2 * (x * sum.curvature_w - moment_w) + length * sum.shear_w};
  }
};

// The elastic integrals from 0 to ξ and from 0 to 1, in one pass over the panels.
std::array<StrainIntegrals, 2> elastic_integrals(const BarForces& bar, const BarVariation& var, double xi) {
  StrainSums to_xi, to_end;
  const std::vector<double> edges = panel_edges(bar, xi);
  for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
    const double a = edges[k], width = edges[k + 1] - edges[k];
    const double mid = a + width / 2.0;
    const bool in_bar = mid > 0.0 && mid < 1.0;
    // Oriented from 0 to ξ: a panel below 0 counts negatively when ξ < 0.
    const double to_xi_sign = xi >= 0.0 ? (mid < xi && mid > 0.0 ? 1.0 : 0.0) : (mid > xi && mid < 0.0 ? -1.0 : 0.0);
    if (!in_bar && to_xi_sign == 0.0) continue;
    for (std::size_t g = 0; g < brq_elements::kGauss8Xi.size(); ++g) {
      const double s = a + width * brq_elements::kGauss8Xi[g];
      const double weight = width * brq_elements::kGauss8W[g];
      const ElasticStrains e = elastic_strains(bar, var, s);
      if (in_bar) to_end.add(e, s, weight);
      if (to_xi_sign != 0.0) to_xi.add(e, s, to_xi_sign * weight);
    }
  }
  return {to_xi.integrals(xi, bar.length), to_end.integrals(1.0, bar.length)};
}

void add_to(StrainIntegrals& out, const StrainIntegrals& more) {
  out.u += more.u;
  out.twist += more.twist;
  out.slope_v += more.slope_v;
  out.v += more.v;
  out.slope_w += more.slope_w;
  out.w += more.w;
}

}  // namespace

StrainIntegrals imposed_integrals(const std::vector<BarImposed>& imposed, double length, double xi) {
  StrainIntegrals out;
  for (const BarImposed& item : imposed) {
    if (const auto* strain = std::get_if<BarImposedStrain>(&item))
      add_strain(out, *strain, length, xi);
    else
      add_dislocation(out, std::get<BarDislocation>(item), length, xi);
  }
  return out;
}

void add_imposed_between_ends(const BarForces& bar, double xi, std::array<double, 6>& disp) {
  const double L = bar.length;
  const StrainIntegrals at = imposed_integrals(bar.imposed, L, xi);
  const StrainIntegrals end = imposed_integrals(bar.imposed, L, 1.0);
  const auto v_fit = end_fit(xi, L, end.slope_v, end.v);
  const auto w_fit = end_fit(xi, L, end.slope_w, end.w);
  disp[0] += at.u - xi * end.u;
  disp[1] += at.v + v_fit[0];
  disp[2] += at.w + w_fit[0];
  disp[3] += at.twist - xi * end.twist;
  disp[4] -= at.slope_w + w_fit[1];  // θy = −w′
  disp[5] += at.slope_v + v_fit[1];
}

std::array<double, 6> varying_section_disp_at(const BarForces& bar, const BarVariation& variation, double xi) {
  if (!std::isfinite(xi)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan, nan, nan, nan};
  }
  const auto& d = bar.d_local;
  const double L = bar.length;
  auto [at, end] = elastic_integrals(bar, variation, xi);
  add_to(at, imposed_integrals(bar.imposed, L, xi));
  add_to(end, imposed_integrals(bar.imposed, L, 1.0));
  const ElasticStrains here = elastic_strains(bar, variation, xi);
  const double x2 = xi * xi, x3 = x2 * xi;
  const double n1 = 1.0 - 3.0 * x2 + 2.0 * x3, n2 = L * (xi - 2.0 * x2 + x3), n3 = 3.0 * x2 - 2.0 * x3,
               n4 = L * (x3 - x2);
  const double d1 = (6.0 * x2 - 6.0 * xi) / L, d2 = 1.0 - 4.0 * xi + 3.0 * x2, d3 = (6.0 * xi - 6.0 * x2) / L,
               d4 = 3.0 * x2 - 2.0 * xi;
  // One plane: end translations t0, t1 and the end slopes of the bending deflection r0, r1.
  const auto plane = [&](double t0, double r0, double t1, double r1, double slope_at, double defl_at,
                         double slope_end, double defl_end, double shear) {
    const auto fit = end_fit(xi, L, slope_end, defl_end);
    return std::array<double, 2>{n1 * t0 + n2 * r0 + n3 * t1 + n4 * r1 + defl_at + fit[0],
                                 d1 * t0 + d2 * r0 + d3 * t1 + d4 * r1 + slope_at + fit[1] + shear};
  };
  const auto v = plane(d[1], d[5], d[7], d[11], at.slope_v, at.v, end.slope_v, end.v, here.shear_v);
  const auto w = plane(d[2], -d[4], d[8], -d[10], at.slope_w, at.w, end.slope_w, end.w, here.shear_w);
  return {d[0] + at.u + xi * (d[6] - d[0] - end.u),
          v[0],
          w[0],
          d[3] + at.twist + xi * (d[9] - d[3] - end.twist),
          -w[1],
          v[1]};
}

}  // namespace detail
}  // namespace brq_analysis
