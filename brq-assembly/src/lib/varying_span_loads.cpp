// Span loads on a varying section through the free displacement of the clamped bar.
#include "varying_span_loads.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include "brq_elements/stiffness.hpp"
#include "brq_model/section_variation.hpp"

namespace brq_assembly::detail {
namespace {

// Internal forces at x of the bar clamped at its origin, from the loads beyond x (length units):
// N, the shears along y and z, and the moments ∫(s − x)·q that bend it in x–y and x–z.
struct Internal {
  double n = 0.0, vy = 0.0, vz = 0.0, mz = 0.0, my = 0.0;
  void add(double arm, const Load3& q, double weight) {
    n += weight * q[0];
    vy += weight * q[1];
    vz += weight * q[2];
    mz += weight * arm * q[1];
    my += weight * arm * q[2];
  }
};

// Adds the extremity displacement of the clamped bar due to its strains on [x0, x1] (relative),
// the internal forces given per abscissa: v = ∫κz·(L − x) + ∫γy, θz = ∫κz, w = ∫κy·(L − x) + ∫γz,
// θy = −∫κy, u = ∫εx, with κ = M/EI, εx = N/EA and γ = V/(G·As).
template <typename InternalAt>
void add_free_end(Vec12& d, const BarKinematics& bar, double x0, double x1, InternalAt&& internal_at) {
  const double l = bar.length;
  const double width = x1 - x0;
  if (!(width > 0.0)) return;
  for (std::size_t k = 0; k < brq_elements::kGauss8Xi.size(); ++k) {
    const double xi = x0 + width * brq_elements::kGauss8Xi[k];
    const double dx = width * l * brq_elements::kGauss8W[k];
    const brq_model::Props p = brq_model::props_at(*bar.section, xi);
    const Internal f = internal_at(xi);
    const double kz = f.mz / (bar.e * p.iz);
    const double ky = f.my / (bar.e * p.iy);
    d[6] += dx * f.n / (bar.e * p.sx);
    d[7] += dx * l * (1.0 - xi) * kz;
    d[11] += dx * kz;
    d[8] += dx * l * (1.0 - xi) * ky;
    d[10] -= dx * ky;
    if (p.sy) d[7] += dx * f.vy / (bar.g * *p.sy);
    if (p.sz) d[8] += dx * f.vz / (bar.g * *p.sz);
  }
}

// K·d_free plus the resultant force and its moment about the origin.
Vec12 with_resultant(const BarKinematics& bar, const Vec12& d_free, const Load3& force, const Load3& moment) {
  Vec12 f = brq_elements::matvec12(
      brq_elements::local_stiffness_varying(*bar.section, bar.e, bar.g, bar.length), d_free);
  for (std::size_t c = 0; c < 3; ++c) {
    f[c] += force[c];
    f[3 + c] += moment[c];
  }
  return f;
}

}  // namespace

bool has_varying_section(const BarKinematics& bar) {
  return !std::holds_alternative<brq_model::SectionConstant>(*bar.section);
}

Vec12 varying_density_load(const BarKinematics& bar, double lo, double hi, const std::function<Load3(double)>& q) {
  const double l = bar.length;
  // The loads beyond x: 3-point Gauss on [max(x, lo), hi], exact for a quadratic density.
  const auto internal_at = [&](double xi) {
    Internal f;
    const double a = std::max(xi, lo);
    const double width = hi - a;
    if (!(width > 0.0)) return f;
    for (std::size_t k = 0; k < kGauss3Xi.size(); ++k) {
      const double s = a + width * kGauss3Xi[k];
      f.add((s - xi) * l, q(s), kGauss3W[k] * width * l);
    }
    return f;
  };
  Vec12 d{};
  add_free_end(d, bar, 0.0, lo, internal_at);
  add_free_end(d, bar, lo, hi, internal_at);
  const Internal at_origin = internal_at(0.0);  // resultant and its moment about the origin
  return with_resultant(bar, d, {at_origin.n, at_origin.vy, at_origin.vz}, {0.0, -at_origin.my, at_origin.mz});
}

Vec12 varying_point_load(const BarKinematics& bar, const Load3& p, double at) {
  const double a = std::clamp(at, 0.0, 1.0);
  const double l = bar.length;
  const auto internal_at = [&](double xi) {
    Internal f;
    f.add((a - xi) * l, p, 1.0);
    return f;
  };
  Vec12 d{};
  add_free_end(d, bar, 0.0, a, internal_at);
  return with_resultant(bar, d, p, {0.0, -a * l * p[2], a * l * p[1]});
}

}  // namespace brq_assembly::detail
