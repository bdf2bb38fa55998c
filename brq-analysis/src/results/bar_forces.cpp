// Internal forces and displacements along a bar from its end state and its loads.
//
// The end forces carry the resultant of every load; between the ends the full-length polynomial
// load and the concentrated / part-length loads add terms that vanish at both ends. Those of the
// local loads come from their successive integrals from the origin (singularity functions).
#include "brq_analysis/results/case_result.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_elements/stiffness.hpp"
#include "brq_model/linear_without_overflow.hpp"
#include "strain_integral.hpp"

namespace brq_analysis {
namespace {

constexpr std::size_t kTorque = 3;  // the fourth load axis: torque about local x

// Integrals of the local loads from the origin to ξ, per local axis x, y, z and the torque:
// q[0] is the load before ξ (force), q[1] its moment about ξ (∫(x − s) q ds), q[2] and q[3] the
// next two integrals.
struct LoadIntegrals {
  std::array<std::array<double, 4>, 4> q{};
};

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// max(t, 0)^n / n!, and the step for n = 0.
double ramp(double t, int n) {
  if (!(t > 0.0)) return 0.0;
  double value = 1.0;
  for (int i = 1; i <= n; ++i) value *= t / i;
  return value;
}

void add_point(LoadIntegrals& out, const BarPointLoad& load, double length, double xi) {
  const double a = clamp01(load.at);
  const double t = xi - a;
  // At the load itself the load is still ahead (origin-side value), except at the extremity.
  const double step = (t > 0.0 || (t == 0.0 && a >= 1.0)) ? 1.0 : 0.0;
  const double scale[4] = {step, length * ramp(t, 1), length * length * ramp(t, 2),
                           length * length * length * ramp(t, 3)};
  for (int n = 0; n < 4; ++n)
    for (int axis = 0; axis < 3; ++axis) out.q[n][axis] += load.force[axis] * scale[n];
}

// Density on [lo, hi] as steps and ramps starting at lo and cancelled at hi. Beyond hi the two
// ramps of the slope cancel, losing about 1/(hi − lo) rounding units: fine on a wide patch.
void add_patch_ramps(LoadIntegrals& out, const BarPatchLoad& load, double length, double xi, double lo,
                     double hi) {
  const double span = load.x2 - load.x1;
  double lpow = 1.0;
  for (int n = 0; n < 4; ++n) {
    lpow *= length;
    const double step_lo = ramp(xi - lo, n + 1), step_hi = ramp(xi - hi, n + 1);
    const double ramp_lo = ramp(xi - lo, n + 2), ramp_hi = ramp(xi - hi, n + 2);
    for (int axis = 0; axis < 3; ++axis) {
      const double slope = (load.w2[axis] - load.w1[axis]) / span;
      const double q_lo = load.w1[axis] + slope * (lo - load.x1);
      const double q_hi = load.w1[axis] + slope * (hi - load.x1);
      out.q[n][axis] +=
          lpow * (q_lo * step_lo - q_hi * step_hi + slope * (ramp_lo - ramp_hi));
    }
  }
}

// The patch's part before ξ, [lo, min(ξ, hi)], by an 8-point rule (exact: the integrands are
// polynomials of degree four at most), free of that cancellation: a narrow patch.
void add_patch_quadrature(LoadIntegrals& out, const BarPatchLoad& load, double length, double xi,
                          double lo, double hi) {
  const double span = load.x2 - load.x1;
  const double width = std::min(xi, hi) - lo;
  if (!(width > 0.0)) return;
  for (std::size_t k = 0; k < brq_elements::kGauss8Xi.size(); ++k) {
    const double s = lo + width * brq_elements::kGauss8Xi[k];
    const double along = (s - load.x1) / span;  // within the load's own range, 0..1
    double weight = width * brq_elements::kGauss8W[k];
    double lpow = 1.0;
    for (int n = 0; n < 4; ++n) {
      lpow *= length;
      for (int axis = 0; axis < 3; ++axis)
        out.q[n][axis] += lpow * weight * (load.w1[axis] + (load.w2[axis] - load.w1[axis]) * along);
      weight *= (xi - s) / (n + 1);
    }
  }
}

// Patches at least this wide (relative) lose at most about a thousand rounding units in ramps.
constexpr double kWidePatch = 1e-3;

// The patch's integrals are linear in its end densities; its slope (w2 − w1)/(x2 − x1) may pass
// the largest double while they fit (1e308 to 0 over half the bar): then they are those of the
// densities scaled down, scaled back.
void add_patch(LoadIntegrals& out, const BarPatchLoad& load, double length, double xi) {
  const double lo = clamp01(std::min(load.x1, load.x2));
  const double hi = clamp01(std::max(load.x1, load.x2));
  if (!(hi - lo > 0.0) || !(load.x2 - load.x1 != 0.0)) return;
  double largest = 0.0;
  for (std::size_t axis = 0; axis < 3; ++axis)
    largest = std::max({largest, std::fabs(load.w1[axis]), std::fabs(load.w2[axis])});
  const auto own = brq_model::linear_without_overflow(largest, [&](int shift) {
    BarPatchLoad scaled = load;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      scaled.w1[axis] = std::ldexp(load.w1[axis], -shift);
      scaled.w2[axis] = std::ldexp(load.w2[axis], -shift);
    }
    LoadIntegrals part;
    if (hi - lo >= kWidePatch)
      add_patch_ramps(part, scaled, length, xi, lo, hi);
    else
      add_patch_quadrature(part, scaled, length, xi, lo, hi);
    std::array<double, 12> flat{};  // the force axes x, y, z of each integral; a patch has no torque
    for (std::size_t n = 0; n < 4; ++n)
      for (std::size_t axis = 0; axis < 3; ++axis) flat[3 * n + axis] = part.q[n][axis];
    return flat;
  });
  for (std::size_t n = 0; n < 4; ++n)
    for (std::size_t axis = 0; axis < 3; ++axis) out.q[n][axis] += own[3 * n + axis];
}

// A cubic density on [lo, hi] as the density and its derivatives switched on at lo and off at
// hi: the n-th integral of a term started at a with derivative P⁽ᵏ⁾(a) is P⁽ᵏ⁾(a)·ramp(ξ − a, n+k+1).
void add_cubic(LoadIntegrals& out, const BarCubicLoad& load, double length, double xi) {
  const double lo = clamp01(std::min(load.x1, load.x2));
  const double hi = clamp01(std::max(load.x1, load.x2));
  if (!(hi - lo > 0.0)) return;
  const auto derivatives = [](const std::array<double, 4>& c, double x) {
    return std::array<double, 4>{c[0] + x * (c[1] + x * (c[2] + x * c[3])),
                                 c[1] + x * (2.0 * c[2] + 3.0 * x * c[3]), 2.0 * c[2] + 6.0 * x * c[3],
                                 6.0 * c[3]};
  };
  double lpow = 1.0;
  for (int n = 0; n < 4; ++n) {
    lpow *= length;
    for (std::size_t axis = 0; axis < 4; ++axis) {
      const auto at_lo = derivatives(load.density[axis], lo);
      const auto at_hi = derivatives(load.density[axis], hi);
      double sum = 0.0;
      for (int k = 0; k < 4; ++k)
        sum += at_lo[k] * ramp(xi - lo, n + k + 1) - at_hi[k] * ramp(xi - hi, n + k + 1);
      out.q[n][axis] += lpow * sum;
    }
  }
}

LoadIntegrals integrate_local_loads(const std::vector<BarLocalLoad>& loads, double length,
                                    double xi) {
  LoadIntegrals out;
  for (const BarLocalLoad& load : loads) {
    if (const auto* point = std::get_if<BarPointLoad>(&load))
      add_point(out, *point, length, xi);
    else if (const auto* patch = std::get_if<BarPatchLoad>(&load))
      add_patch(out, *patch, length, xi);
    else
      add_cubic(out, std::get<BarCubicLoad>(load), length, xi);
  }
  return out;
}

// The local loads' share of the internal forces beyond the end-force terms, and their torque over
// the whole bar.
struct LocalLoadShare {
  std::array<double, 6> forces{};
  double torque = 0.0;
};

LocalLoadShare local_load_forces(const BarForces& b, double xi) {
  const double L = b.length;
  const LoadIntegrals at = integrate_local_loads(b.local_loads, L, xi);
  const LoadIntegrals end = integrate_local_loads(b.local_loads, L, 1.0);
  const auto& total = end.q[0];
  const double mid = xi * (1.0 - xi) * L / 2.0;
  return {{
              xi * total[0] - at.q[0][0],
              xi * total[1] - at.q[0][1],
              xi * total[2] - at.q[0][2],
              0.0 - at.q[0][kTorque],  // Mx is −f[3] at the origin: only the torque before ξ adds
              -(at.q[1][2] - xi * end.q[1][2] + mid * total[2]),
              at.q[1][1] - xi * end.q[1][1] + mid * total[1],
          },
          total[kTorque]};
}

// Mx at ξ. Read from the origin (`origin_read`: −f[3] less the local loads' torque before ξ,
// whose share is `before`) where the end torques and the local loads' torque over the bar
// (`total`) balance, to a few rounding units of the largest: every record of a solve. A record
// whose end torques come from different states (an envelope's) does not balance; its Mx is
// blended between the two end torques as the other components are, each end reading its own.
// Below the threshold the two readings differ by less than it, so a solve's records keep the
// bits of the origin reading.
constexpr double kTorqueImbalance = 1e-12;

double torque_at(const BarForces& b, double xi, double origin_read, double before, double total) {
  const double t0 = b.f_local[3], t1 = b.f_local[9];
  const double imbalance = t0 + t1 + total;
  const double scale = std::abs(t0) + std::abs(t1) + std::abs(total);
  if (!(std::abs(imbalance) > kTorqueImbalance * scale)) return origin_read;
  return xi * t1 - (1.0 - xi) * t0 + (xi * total + before);
}

bool has_span_term(const std::array<double, 3>& p) { return p[1] != 0.0 || p[2] != 0.0; }

double component_at(const BarForces& b, std::size_t component, double xi) {
  const auto& f = b.f_local;
  const auto& p = b.span_load;
  const double L = b.length;
  const double e = xi * xi - xi;
  const double g = xi * xi * xi - xi;
  const double g4 = (xi * xi * xi - xi) / 6.0 - (xi * xi - xi) / 4.0;
  const double f4 = (xi * xi * xi * xi - xi) / 12.0 - (xi * xi - xi) / 6.0;
  const auto along = [&](int axis) {
    return has_span_term(p[axis]) ? L * (e * p[axis][1] / 2.0 + g * p[axis][2] / 3.0) : 0.0;
  };
  const auto bending = [&](int axis) {
    return has_span_term(p[axis]) ? L * L * (g4 * p[axis][1] + f4 * p[axis][2]) : 0.0;
  };
  switch (component) {
    case 0: return xi * f[6] - (1.0 - xi) * f[0] - along(0);
    case 1: return xi * f[7] - (1.0 - xi) * f[1] - along(1);
    case 2: return xi * f[8] - (1.0 - xi) * f[2] - along(2);
    case 3: return -f[3];
    case 4:
      return xi * f[10] - (1.0 - xi) * f[4] - xi * (1.0 - xi) * L * (f[2] + f[8]) / 2.0 -
             bending(2);
    case 5:
      return xi * f[11] - (1.0 - xi) * f[5] + xi * (1.0 - xi) * L * (f[1] + f[7]) / 2.0 +
             bending(1);
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

}  // namespace

double BarForces::force_at(std::size_t component, double xi) const {
  double value = component_at(*this, component, xi);
  LocalLoadShare share;
  if (component < 6 && !local_loads.empty()) {
    share = local_load_forces(*this, xi);
    value += share.forces[component];
  }
  return component == 3 ? torque_at(*this, xi, value, share.forces[3], share.torque) : value;
}

std::array<double, 6> BarForces::forces_at(double xi) const {
  std::array<double, 6> out{};
  for (std::size_t c = 0; c < 6; ++c) out[c] = component_at(*this, c, xi);
  LocalLoadShare share;
  if (!local_loads.empty()) {
    share = local_load_forces(*this, xi);
    for (std::size_t c = 0; c < 6; ++c) out[c] += share.forces[c];
  }
  out[3] = torque_at(*this, xi, out[3], share.forces[3], share.torque);
  return out;
}

std::array<double, 6> end_forces_of(const std::array<double, 12>& f_local, BarEnd end) {
  std::array<double, 6> out{};
  for (std::size_t k = 0; k < 6; ++k) out[k] = end == BarEnd::Origin ? -f_local[k] : f_local[6 + k];
  return out;
}

std::array<double, 6> BarForces::end_forces(BarEnd end) const { return end_forces_of(f_local, end); }

namespace {

// Shape functions of the bending planes at one abscissa.
struct BendingShapes {
  double xi, x2;
  std::array<double, 4> n, d;  // Hermite N1..N4 and their x-derivatives D1..D4
  double bub, bub_d;           // ξ²(1 − ξ)² and its ξ-derivative
  double phi1, phi1_d, phi2, phi2_d;
};

BendingShapes bending_shapes(double xi, double L) {
  const double x2 = xi * xi, x3 = x2 * xi, x4 = x3 * xi, x5 = x4 * xi, x6 = x5 * xi;
  BendingShapes s{};
  s.xi = xi;
  s.x2 = x2;
  s.n = {1.0 - 3.0 * x2 + 2.0 * x3, L * (xi - 2.0 * x2 + x3), 3.0 * x2 - 2.0 * x3, L * (x3 - x2)};
  s.d = {(6.0 * x2 - 6.0 * xi) / L, 1.0 - 4.0 * xi + 3.0 * x2, (6.0 * xi - 6.0 * x2) / L,
         3.0 * x2 - 2.0 * xi};
  s.bub = x2 * (1.0 - xi) * (1.0 - xi);
  s.bub_d = 2.0 * xi * (1.0 - xi) * (1.0 - 2.0 * xi);
  s.phi1 = x5 / 120.0 - x4 / 48.0 + x3 / 60.0 - x2 / 240.0;
  s.phi1_d = x4 / 24.0 - x3 / 12.0 + x2 / 20.0 - xi / 120.0;
  s.phi2 = x6 / 360.0 - x4 / 72.0 + x3 / 60.0 - x2 / 180.0;
  s.phi2_d = x5 / 60.0 - x3 / 18.0 + x2 / 20.0 - xi / 90.0;
  return s;
}

// One bending plane: element indices (translation, rotation at the origin, translation, rotation
// at the extremity) and the sign s with rotation = s·(slope of the deflection): plane x–y is
// (1, 5, 7, 11) with s = +1 (θz = dv/dx), plane x–z is (2, 4, 8, 10) with s = −1 (θy = −dw/dx).
struct Plane {
  std::array<std::size_t, 4> quad;
  double sign;
  double ei, ga;
};

// Deflection and rotation in one plane: Hermite interpolation of the ends, the clamped-clamped
// deflection of the distributed load (its mean through the end shears, its p1 and p2 parts
// through φ1 and φ2), the shear deformation of the end forces' linear shear and of the p1 and p2
// parts, then the local loads' exact clamped-clamped deflection and shear steps in place of the
// uniform share counted before.
std::array<double, 2> plane_disp(const BarForces& b, const Plane& pl, const BendingShapes& s,
                                 const LoadIntegrals* at, const LoadIntegrals* end) {
  const auto& d = b.d_local;
  const auto& f = b.f_local;
  const double L = b.length;
  const double xi = s.xi, x2 = s.x2;
  const auto [t0, r0, t1, r1] = pl.quad;
  const std::size_t axis = t0;
  const auto& p = b.span_load[axis];
  const double sg = pl.sign;
  // The rotation gathers sg × each slope term as it comes, so that signed zeros and rounding are
  // those of the slope itself.
  double defl = s.n[0] * d[t0] + s.n[1] * (sg * d[r0]) + s.n[2] * d[t1] + s.n[3] * (sg * d[r1]);
  double rot = sg * (s.d[0] * d[t0] + s.d[1] * (sg * d[r0]) + s.d[2] * d[t1] + s.d[3] * (sg * d[r1]));
  if (pl.ei != 0.0) {
    const double mean = -(f[t0] + f[t1]);
    defl += s.bub * L * L * L * mean / (24.0 * pl.ei);
    rot += sg * (s.bub_d * L * L * mean / (24.0 * pl.ei));
    if (has_span_term(p)) {
      defl += (L * L * L * L / pl.ei) * (s.phi1 * p[1] + s.phi2 * p[2]);
      rot += sg * ((L * L * L / pl.ei) * (s.phi1_d * p[1] + s.phi2_d * p[2]));
    }
  }
  if (pl.ga != 0.0) {
    const double a = (L / pl.ga) * (f[t1] - f[t0]) / 2.0;
    defl += (L / pl.ga) * (x2 * f[t1] / 2.0 - (xi - x2 / 2.0) * f[t0]) - s.n[2] * a;
    rot += sg * ((xi * f[t1] - (1.0 - xi) * f[t0]) / pl.ga - (6.0 * xi - 6.0 * x2) * a / L);
    if (has_span_term(p)) {
      // The shear of the p1 and p2 parts (zero at both ends) and its integral along the bar.
      const double x3 = x2 * xi, x4 = x3 * xi;
      const double shear = -L * ((x2 - xi) * p[1] / 2.0 + (x3 - xi) * p[2] / 3.0);
      const double slip_at = -L * L * ((x3 / 3.0 - x2 / 2.0) * p[1] / 2.0 + (x4 / 4.0 - x2 / 2.0) * p[2] / 3.0);
      const double slip_end = -L * L * (-p[1] / 12.0 - p[2] / 12.0);
      defl += (slip_at - s.n[2] * slip_end) / pl.ga;
      rot += sg * ((shear - s.d[2] * slip_end) / pl.ga);
    }
  }
  if (at != nullptr) {
    const double total = end->q[0][axis];
    if (pl.ei != 0.0) {
      defl += (at->q[3][axis] - s.n[2] * end->q[3][axis] - s.n[3] * end->q[2][axis]) / pl.ei -
              s.bub * L * L * L * total / (24.0 * pl.ei);
      rot += sg * ((at->q[2][axis] - s.d[2] * end->q[3][axis] - s.d[3] * end->q[2][axis]) / pl.ei -
                   s.bub_d * L * L * total / (24.0 * pl.ei));
    }
    if (pl.ga != 0.0) {
      const double at_end = (L * total / 2.0 - end->q[1][axis]) / pl.ga;
      defl += (L * x2 * total / 2.0 - at->q[1][axis]) / pl.ga - s.n[2] * at_end;
      rot += sg * ((xi * total - at->q[0][axis]) / pl.ga - s.d[2] * at_end);
    }
  }
  return {defl, rot};
}

// ∫₀^ξ N dξ' for the end forces and the axial span polynomial (force_at's N).
double axial_force_integral(const BarForces& b, double xi) {
  const auto& f = b.f_local;
  const auto& p = b.span_load[0];
  const double x2 = xi * xi, x3 = x2 * xi, x4 = x3 * xi;
  double sum = x2 * f[6] / 2.0 - (xi - x2 / 2.0) * f[0];
  if (has_span_term(p))
    sum -= b.length * ((x3 / 3.0 - x2 / 2.0) * p[1] / 2.0 + (x4 / 4.0 - x2 / 2.0) * p[2] / 3.0);
  return sum;
}

}  // namespace

std::array<double, 6> BarForces::local_disp_at(double xi) const {
  if (const BarVariation* variation = varying.get()) return detail::varying_section_disp_at(*this, *variation, xi);
  const auto& d = d_local;
  const double L = length;
  const BendingShapes shapes = bending_shapes(xi, L);
  LoadIntegrals at, end;
  const bool local = !local_loads.empty();
  if (local) {
    at = integrate_local_loads(local_loads, L, xi);
    end = integrate_local_loads(local_loads, L, 1.0);
  }
  const auto [v, tz] = plane_disp(*this, Plane{{1, 5, 7, 11}, 1.0, eiz, gasy}, shapes,
                                  local ? &at : nullptr, local ? &end : nullptr);
  const auto [w, ty] = plane_disp(*this, Plane{{2, 4, 8, 10}, -1.0, eiy, gasz}, shapes,
                                  local ? &at : nullptr, local ? &end : nullptr);
  double u = (1.0 - xi) * d[0] + xi * d[6];
  double tx = (1.0 - xi) * d[3] + xi * d[9];
  // Under a distributed torque θx is the integral of Mx/GJ: the part that is not linear in ξ.
  if (gj && *gj != 0.0 && local) tx -= (at.q[1][kTorque] - xi * end.q[1][kTorque]) / *gj;
  // Under axial span loads u is the integral of N/EA: the part that is not linear in ξ.
  if (ea && *ea != 0.0) {
    double j_at = axial_force_integral(*this, xi);
    double j_end = axial_force_integral(*this, 1.0);
    if (local) {
      j_at += (xi * xi * end.q[0][0] / 2.0) - at.q[1][0] / L;
      j_end += end.q[0][0] / 2.0 - end.q[1][0] / L;
    }
    u += (L / *ea) * (j_at - xi * j_end);
  }
  std::array<double, 6> out{u, v, w, tx, ty, tz};
  if (!imposed.empty()) detail::add_imposed_between_ends(*this, xi, out);
  return out;
}

}  // namespace brq_analysis
