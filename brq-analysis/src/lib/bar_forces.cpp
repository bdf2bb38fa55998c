// Internal forces and displacements along a bar from its end state and its loads.
//
// The end forces carry the resultant of every load; between the ends the full-length polynomial
// load and the concentrated / part-length loads add terms that vanish at both ends. Those of the
// local loads come from their successive integrals from the origin (singularity functions).
#include "brq_analysis/case_result.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brq_analysis {
namespace {

using Vec3 = std::array<double, 3>;

// Integrals of the local loads from the origin to ξ, per local axis: q[0] is the load before ξ
// (force), q[1] its moment about ξ (∫(x − s) q ds), q[2] and q[3] the next two integrals.
struct LoadIntegrals {
  std::array<Vec3, 4> q{};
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

void add_patch(LoadIntegrals& out, const BarPatchLoad& load, double length, double xi) {
  const double lo = clamp01(std::min(load.x1, load.x2));
  const double hi = clamp01(std::max(load.x1, load.x2));
  const double span = load.x2 - load.x1;
  if (!(hi - lo > 0.0) || !(span != 0.0)) return;
  // Density on [lo, hi] as steps and ramps starting at lo and cancelled at hi.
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

LoadIntegrals integrate_local_loads(const std::vector<BarLocalLoad>& loads, double length,
                                    double xi) {
  LoadIntegrals out;
  for (const BarLocalLoad& load : loads) {
    if (const auto* point = std::get_if<BarPointLoad>(&load))
      add_point(out, *point, length, xi);
    else
      add_patch(out, std::get<BarPatchLoad>(load), length, xi);
  }
  return out;
}

// The local loads' share of the internal forces beyond the end-force terms.
std::array<double, 6> local_load_forces(const BarForces& b, double xi) {
  const double L = b.length;
  const LoadIntegrals at = integrate_local_loads(b.local_loads, L, xi);
  const LoadIntegrals end = integrate_local_loads(b.local_loads, L, 1.0);
  const Vec3& total = end.q[0];
  const double mid = xi * (1.0 - xi) * L / 2.0;
  return {
      xi * total[0] - at.q[0][0],
      xi * total[1] - at.q[0][1],
      xi * total[2] - at.q[0][2],
      0.0,
      -(at.q[1][2] - xi * end.q[1][2] + mid * total[2]),
      at.q[1][1] - xi * end.q[1][1] + mid * total[1],
  };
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
  if (component < 6 && !local_loads.empty()) value += local_load_forces(*this, xi)[component];
  return value;
}

std::array<double, 6> BarForces::forces_at(double xi) const {
  std::array<double, 6> out{};
  for (std::size_t c = 0; c < 6; ++c) out[c] = component_at(*this, c, xi);
  if (!local_loads.empty()) {
    const auto extra = local_load_forces(*this, xi);
    for (std::size_t c = 0; c < 6; ++c) out[c] += extra[c];
  }
  return out;
}

std::array<double, 6> BarForces::local_disp_at(double xi) const {
  const auto& d = d_local;
  const auto& f = f_local;
  const auto& p = span_load;
  const double L = length;
  const double x2 = xi * xi, x3 = x2 * xi, x4 = x3 * xi, x5 = x4 * xi, x6 = x5 * xi;

  const double n1 = 1.0 - 3.0 * x2 + 2.0 * x3, n2 = L * (xi - 2.0 * x2 + x3);
  const double n3 = 3.0 * x2 - 2.0 * x3, n4 = L * (x3 - x2);
  const double d1 = (6.0 * x2 - 6.0 * xi) / L, d2 = 1.0 - 4.0 * xi + 3.0 * x2;
  const double d3 = (6.0 * xi - 6.0 * x2) / L, d4 = 3.0 * x2 - 2.0 * xi;
  const double bub = x2 * (1.0 - xi) * (1.0 - xi);
  const double bub_d = 2.0 * xi * (1.0 - xi) * (1.0 - 2.0 * xi);
  const double phi1 = x5 / 120.0 - x4 / 48.0 + x3 / 60.0 - x2 / 240.0;
  const double phi1_d = x4 / 24.0 - x3 / 12.0 + x2 / 20.0 - xi / 120.0;
  const double phi2 = x6 / 360.0 - x4 / 72.0 + x3 / 60.0 - x2 / 180.0;
  const double phi2_d = x5 / 60.0 - x3 / 18.0 + x2 / 20.0 - xi / 90.0;

  double u = (1.0 - xi) * d[0] + xi * d[6];
  double tx = (1.0 - xi) * d[3] + xi * d[9];
  double v = n1 * d[1] + n2 * d[5] + n3 * d[7] + n4 * d[11];
  double tz = d1 * d[1] + d2 * d[5] + d3 * d[7] + d4 * d[11];
  double w = n1 * d[2] - n2 * d[4] + n3 * d[8] - n4 * d[10];
  double ty = -(d1 * d[2] - d2 * d[4] + d3 * d[8] - d4 * d[10]);

  // Clamped-clamped deflection of the distributed load: its mean through the end shears.
  if (eiz != 0.0) {
    const double sy = -(f[1] + f[7]);
    v += bub * L * L * L * sy / (24.0 * eiz);
    tz += bub_d * L * L * sy / (24.0 * eiz);
    if (has_span_term(p[1])) {
      v += (L * L * L * L / eiz) * (phi1 * p[1][1] + phi2 * p[1][2]);
      tz += (L * L * L / eiz) * (phi1_d * p[1][1] + phi2_d * p[1][2]);
    }
  }
  if (eiy != 0.0) {
    const double sz = -(f[2] + f[8]);
    w += bub * L * L * L * sz / (24.0 * eiy);
    ty -= bub_d * L * L * sz / (24.0 * eiy);
    if (has_span_term(p[2])) {
      w += (L * L * L * L / eiy) * (phi1 * p[2][1] + phi2 * p[2][2]);
      ty -= (L * L * L / eiy) * (phi1_d * p[2][1] + phi2_d * p[2][2]);
    }
  }
  // Shear deformation of a linearly varying shear force, zero at both ends.
  if (gasy != 0.0) {
    const double a = (L / gasy) * (f[7] - f[1]) / 2.0;
    v += (L / gasy) * (x2 * f[7] / 2.0 - (xi - x2 / 2.0) * f[1]) - n3 * a;
    tz += (xi * f[7] - (1.0 - xi) * f[1]) / gasy - (6.0 * xi - 6.0 * x2) * a / L;
  }
  if (gasz != 0.0) {
    const double b = (L / gasz) * (f[8] - f[2]) / 2.0;
    w += (L / gasz) * (x2 * f[8] / 2.0 - (xi - x2 / 2.0) * f[2]) - n3 * b;
    ty -= (xi * f[8] - (1.0 - xi) * f[2]) / gasz - (6.0 * xi - 6.0 * x2) * b / L;
  }

  // Local loads: their exact clamped-clamped deflection replaces the uniform one counted above
  // through the end shears, and their shear steps replace the linear shear.
  if (!local_loads.empty()) {
    const LoadIntegrals at = integrate_local_loads(local_loads, L, xi);
    const LoadIntegrals end = integrate_local_loads(local_loads, L, 1.0);
    const auto clamped = [&](int axis, double ei, double& defl, double& slope) {
      const double total = end.q[0][axis];
      defl = (at.q[3][axis] - n3 * end.q[3][axis] - n4 * end.q[2][axis]) / ei -
             bub * L * L * L * total / (24.0 * ei);
      slope = (at.q[2][axis] - d3 * end.q[3][axis] - d4 * end.q[2][axis]) / ei -
              bub_d * L * L * total / (24.0 * ei);
    };
    const auto shear = [&](int axis, double ga, double& defl, double& slope) {
      const double total = end.q[0][axis];
      const double at_end = (L * total / 2.0 - end.q[1][axis]) / ga;
      defl = (L * x2 * total / 2.0 - at.q[1][axis]) / ga - n3 * at_end;
      slope = (xi * total - at.q[0][axis]) / ga - d3 * at_end;
    };
    double dv = 0.0, ds = 0.0;
    if (eiz != 0.0) {
      clamped(1, eiz, dv, ds);
      v += dv;
      tz += ds;
    }
    if (eiy != 0.0) {
      clamped(2, eiy, dv, ds);
      w += dv;
      ty -= ds;
    }
    if (gasy != 0.0) {
      shear(1, gasy, dv, ds);
      v += dv;
      tz += ds;
    }
    if (gasz != 0.0) {
      shear(2, gasz, dv, ds);
      w += dv;
      ty -= ds;
    }
  }
  return {u, v, w, tx, ty, tz};
}

}  // namespace brq_analysis
