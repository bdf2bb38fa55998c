// Span loads on a varying section through the free displacement of the clamped bar.
#include "varying_span_loads.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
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

// A strain from a force over a rigidity. A rigidity of 0 at a point belongs to a property the
// analysis option does not use (validation keeps the others > 0): it counts as no strain, never
// as 0/0.
double free_end_strain(double force, double rigidity) { return rigidity != 0.0 ? force / rigidity : 0.0; }

// Adds the extremity displacement of the clamped bar due to its strains on [x0, x1] (relative),
// the internal forces given per abscissa: v = ∫κz·(L − x) + ∫γy, θz = ∫κz, w = ∫κy·(L − x) + ∫γz,
// θy = −∫κy, u = ∫εx, with κ = M/EI, εx = N/EA and γ = V/(G·As).
template <typename InternalAt>
void add_free_end(Vec12& d, const BarKinematics& bar, const brq_model::SectionKind& section, double x0, double x1,
                  InternalAt&& internal_at) {
  const double l = bar.length;
  const double width = x1 - x0;
  if (!(width > 0.0)) return;
  for (std::size_t k = 0; k < brq_elements::kGauss8Xi.size(); ++k) {
    const double xi = x0 + width * brq_elements::kGauss8Xi[k];
    const double dx = width * l * brq_elements::kGauss8W[k];
    const brq_model::Props p = brq_model::props_at(section, xi);
    const Internal f = internal_at(xi);
    const double kz = free_end_strain(f.mz, bar.e * p.iz);
    const double ky = free_end_strain(f.my, bar.e * p.iy);
    if (const double ea = bar.e * p.sx; ea != 0.0) d[6] += dx * f.n / ea;
    d[7] += dx * l * (1.0 - xi) * kz;
    d[11] += dx * kz;
    d[8] += dx * l * (1.0 - xi) * ky;
    d[10] -= dx * ky;
    if (p.sy) d[7] += dx * f.vy / (bar.g * *p.sy);
    if (p.sz) d[8] += dx * f.vz / (bar.g * *p.sz);
  }
}

// K·d_free plus the resultant force and its moment about the origin.
Vec12 with_resultant(const BarKinematics& bar, const brq_model::SectionKind& section, const Vec12& d_free,
                     const Load3& force, const Load3& moment) {
  Vec12 f = brq_elements::matvec12(brq_elements::local_stiffness_varying(section, bar.e, bar.g, bar.length), d_free);
  for (std::size_t c = 0; c < 3; ++c) {
    f[c] += force[c];
    f[3 + c] += moment[c];
  }
  return f;
}

// The section a span load is spread over. A property 0 at every station (one the analysis option
// does not use, left out) leaves its plane without stiffness; the load in that plane still goes to
// the two ends, as on a prismatic bar, whose fixed-end forces do not depend on the rigidity. Such a
// property counts as 1 here, and its plane's shear area as absent, as in the closed forms of a
// constant section. Nothing when every property is given.
template <typename Varying>
std::optional<brq_model::SectionKind> stand_in_for_left_out(const Varying& section,
                                                             std::initializer_list<brq_model::Props Varying::*> stations) {
  Varying out = section;
  bool changed = false;
  const auto fill = [&](double brq_model::Props::*property, brq_model::OptF brq_model::Props::*shear) {
    for (const auto station : stations) {
      if (section.*station.*property != 0.0) return;
    }
    for (const auto station : stations) {
      out.*station.*property = 1.0;
      if (shear) (out.*station.*shear).reset();
    }
    changed = true;
  };
  fill(&brq_model::Props::sx, nullptr);
  fill(&brq_model::Props::ix, nullptr);
  fill(&brq_model::Props::iy, &brq_model::Props::sz);  // bending in x–z, sheared along z
  fill(&brq_model::Props::iz, &brq_model::Props::sy);
  if (!changed) return std::nullopt;
  return brq_model::SectionKind{out};
}

std::optional<brq_model::SectionKind> stand_in_for_left_out(const brq_model::SectionKind& kind) {
  if (const auto* lin = std::get_if<brq_model::SectionVarLin>(&kind))
    return stand_in_for_left_out(*lin, {&brq_model::SectionVarLin::or_, &brq_model::SectionVarLin::ex});
  if (const auto* para = std::get_if<brq_model::SectionVarPara>(&kind))
    return stand_in_for_left_out(*para, {&brq_model::SectionVarPara::or_, &brq_model::SectionVarPara::mi,
                                         &brq_model::SectionVarPara::ex});
  return std::nullopt;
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
  const auto stand_in = stand_in_for_left_out(*bar.section);
  const brq_model::SectionKind& section = stand_in ? *stand_in : *bar.section;
  Vec12 d{};
  add_free_end(d, bar, section, 0.0, lo, internal_at);
  add_free_end(d, bar, section, lo, hi, internal_at);
  const Internal at_origin = internal_at(0.0);  // resultant and its moment about the origin
  return with_resultant(bar, section, d, {at_origin.n, at_origin.vy, at_origin.vz},
                        {0.0, -at_origin.my, at_origin.mz});
}

Vec12 varying_point_load(const BarKinematics& bar, const Load3& p, double at) {
  const double a = std::clamp(at, 0.0, 1.0);
  const double l = bar.length;
  const auto internal_at = [&](double xi) {
    Internal f;
    f.add((a - xi) * l, p, 1.0);
    return f;
  };
  const auto stand_in = stand_in_for_left_out(*bar.section);
  const brq_model::SectionKind& section = stand_in ? *stand_in : *bar.section;
  Vec12 d{};
  add_free_end(d, bar, section, 0.0, a, internal_at);
  return with_resultant(bar, section, d, p, {0.0, -a * l * p[2], a * l * p[1]});
}

}  // namespace brq_assembly::detail
