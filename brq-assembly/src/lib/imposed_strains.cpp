// Imposed strains and dislocations: f = ∫ Bᵀ·D·ε dx on a constant section; on a varying one, the
// stiffness times the free displacement they cause, so that loads and stiffness share one
// flexibility integration.
#include "imposed_strains.hpp"

#include <algorithm>
#include <variant>

#include "brq_assembly/load_vectors.hpp"
#include "brq_elements/stiffness.hpp"

namespace brq_assembly::detail {
namespace {

bool is_constant(const BarKinematics& bar) {
  return std::holds_alternative<brq_model::SectionConstant>(*bar.section);
}

Rigidity mid_span_rigidity(const BarKinematics& bar) {
  return {bar.e * bar.sx, bar.g * bar.ix, bar.e * bar.iy, bar.e * bar.iz};
}

Strain interpolate(const brq_model::F4& a, const brq_model::F4& b, double t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t,
          a[3] + (b[3] - a[3]) * t};
}

// Adds the free displacement of the extremity of the bar clamped at its origin caused by
// weight·ε at ξ: u = ∫εx, θx = ∫κx, θz = ∫κz, v = ∫κz·(L − x), θy = −∫κy, w = ∫κy·(L − x).
void add_free_end_at(Vec12& d, double xi, double length, const Strain& e, double weight) {
  const double arm = weight * length * (1.0 - xi);
  d[6] += weight * e[0];
  d[9] += weight * e[1];
  d[7] += arm * e[3];
  d[11] += weight * e[3];
  d[8] += arm * e[2];
  d[10] -= weight * e[2];
}

// A varying section: f = K·d_free with K the bar's own flexibility-based stiffness and d_free the
// free end displacement of the strain on [lo, hi] (8-point rule, exact for these polynomial
// strains). The nodal loads then move a statically determinate bar exactly by d_free, free of
// stress, and a clamped bar gets the forces of the same integrated flexibilities.
// The varying bar's own flexibility-based stiffness times d.
Vec12 varying_stiffness_times(const BarKinematics& bar, const Vec12& d) {
  return brq_elements::matvec12(brq_elements::local_stiffness_varying(*bar.section, bar.e, bar.g, bar.length), d);
}

template <typename StrainAt>
Vec12 varying_section_load(const BarKinematics& bar, double lo, double hi, StrainAt&& strain_at) {
  Vec12 d{};
  for (std::size_t k = 0; k < brq_elements::kGauss8Xi.size(); ++k) {
    const double xi = lo + (hi - lo) * brq_elements::kGauss8Xi[k];
    add_free_end_at(d, xi, bar.length, strain_at(xi), (hi - lo) * bar.length * brq_elements::kGauss8W[k]);
  }
  return varying_stiffness_times(bar, d);
}

}  // namespace

Vec12 constant_strain_load(const BarKinematics& bar, const Strain& e) {
  if (!is_constant(bar)) return varying_section_load(bar, 0.0, 1.0, [&](double) { return e; });
  const Rigidity d = mid_span_rigidity(bar);
  const double n = d[0] * e[0];
  const double t = d[1] * e[1];
  const double my = d[2] * e[2];
  const double mz = d[3] * e[3];
  return {-n, 0.0, 0.0, -t, my, -mz, n, 0.0, 0.0, t, -my, mz};
}

Vec12 linear_strain_load(const BarKinematics& bar, const brq_model::load::ImposedStrainLinear& load) {
  const Segment seg = loaded_segment(load.x1, load.x2);
  if (seg.empty(bar.length)) return {};
  const auto strain_at = [&](double xi) { return interpolate(load.e1, load.e2, segment_t(xi, load.x1, load.x2)); };
  if (!is_constant(bar)) return varying_section_load(bar, seg.lo, seg.hi, strain_at);
  // Linear strain times the linear B of the cubic element: two points are exact.
  Vec12 f{};
  const Rigidity d = mid_span_rigidity(bar);
  const double half = (seg.hi - seg.lo) * bar.length / 2.0;
  for (const double g : kGauss2Xi) {
    const double xi = seg.lo + (seg.hi - seg.lo) * g;
    add_strain_at(f, xi, bar.length, d, strain_at(xi), half);
  }
  return f;
}

Vec12 parabolic_strain_load(const BarKinematics& bar, const brq_model::load::ImposedStrainParabolic& load) {
  const auto strain_at = [&](double xi) {
    const double n0 = (1.0 - xi) * (1.0 - 2.0 * xi);
    const double nm = 4.0 * xi * (1.0 - xi);
    const double n1 = xi * (2.0 * xi - 1.0);
    Strain e{};
    for (std::size_t c = 0; c < 4; ++c) e[c] = load.e0[c] * n0 + load.emid[c] * nm + load.e1[c] * n1;
    return e;
  };
  if (!is_constant(bar)) return varying_section_load(bar, 0.0, 1.0, strain_at);
  Vec12 f{};
  const Rigidity d = mid_span_rigidity(bar);
  for (std::size_t k = 0; k < kGauss3Xi.size(); ++k)
    add_strain_at(f, kGauss3Xi[k], bar.length, d, strain_at(kGauss3Xi[k]), bar.length * kGauss3W[k]);
  return f;
}

Vec12 dislocation_load(const BarKinematics& bar, const brq_model::load::Dislocation& load) {
  const double a = std::clamp(load.at, 0.0, 1.0);
  if (!is_constant(bar)) {  // the jump as a concentrated strain, like the distributed ones
    Vec12 free_end{};
    add_free_end_at(free_end, a, bar.length, load.jump, 1.0);
    return varying_stiffness_times(bar, free_end);
  }
  Vec12 f{};
  add_strain_at(f, a, bar.length, mid_span_rigidity(bar), load.jump, 1.0);
  return f;
}

// A slip v(a⁺) − v(a⁻) = vy with continuous rotations is, for the element, the extremity moved
// by vy against the origin: f = K·d0 with d0 the slip at the extremity end, whatever a is.
// Same sign as the rotation jumps of a dislocation, so a unit slip generates the shear
// influence line of the bar's own Ty, Tz convention.
Vec12 shear_dislocation_load(const BarKinematics& bar, const brq_model::load::ShearDislocation& load) {
  if (!is_constant(bar)) {
    Vec12 slip{};
    slip[7] = load.vy;
    slip[8] = load.vz;
    return varying_stiffness_times(bar, slip);
  }
  const Rigidity d = mid_span_rigidity(bar);
  const double l = bar.length;
  const double l2 = l * l;
  const double l3 = l2 * l;
  Vec12 f{};
  // Plane x–y: column 7 of the bending stiffness (12, 6 and their signs) times vy.
  const double shear_xy = 12.0 * d[3] * load.vy / l3;
  const double moment_xy = 6.0 * d[3] * load.vy / l2;
  f[1] = -shear_xy;
  f[7] = shear_xy;
  f[5] = -moment_xy;
  f[11] = -moment_xy;
  // Plane x–z: column 8 times vz (rotations carry the opposite plane sign).
  const double shear_xz = 12.0 * d[2] * load.vz / l3;
  const double moment_xz = 6.0 * d[2] * load.vz / l2;
  f[2] = -shear_xz;
  f[8] = shear_xz;
  f[4] = moment_xz;
  f[10] = moment_xz;
  return f;
}

}  // namespace brq_assembly::detail

namespace brq_assembly {

std::array<double, 4> thermal_strain(double alpha, const brq_model::load::Thermal& load) {
  return {alpha * load.dt, 0.0, -alpha * load.gz, -alpha * load.gy};
}

}  // namespace brq_assembly
