// Fibre validation and the one-pass integrations of a strain plane.
#include <cmath>

#include "brq_fiber/engine/section_engine.hpp"
#include "engine_checks.hpp"

namespace brq_fiber::engine {

using Error = FiberEngineError;

void validate_fibers(Fibers fibers, Laws laws) {
  if (fibers.empty()) throw Error(Error::NoFiber{});
  for (std::size_t i = 0; i < fibers.size(); ++i) {
    const Fiber& f = fibers[i];
    if (!std::isfinite(f.y) || !std::isfinite(f.z) || !std::isfinite(f.area)) throw Error(Error::NonFiniteFiber{i});
    if (f.area < 0.0) throw Error(Error::NegativeArea{i});
    if (f.law_index >= laws.size()) throw Error(Error::BadLawIndex{i, f.law_index, laws.size()});
  }
}

void require_finite(const char* what, std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) throw Error(Error::NotFinite{what});
  }
}

Resultants resultants(Fibers fibers, Laws laws, const StrainPlane& plane) {
  validate_fibers(fibers, laws);
  require_finite("strain plane", {plane.eps0, plane.theta_y, plane.theta_z});
  return integrate(fibers, laws, plane);
}

namespace {

double fiber_strain(const StrainPlane& plane, const Fiber& f) {
  return plane.eps0 + plane.theta_z * f.y + plane.theta_y * f.z;
}

void add_fiber_force(Resultants& s, const Fiber& f, double sigma) {
  const double force = sigma * f.area;
  s.n += force;
  s.mz += f.y * force;
  s.my += f.z * force;
}

// Adds the fibre's contribution v = stiffness*area to the six distinct entries of the tangent
// layout; the caller mirrors the lower triangle.
void add_fiber_stiffness(SectionTangent& k, const Fiber& f, double v) {
  const double vy = f.y * v;
  const double vz = f.z * v;
  k[0][0] += v;
  k[0][1] += vy;
  k[0][2] += vz;
  k[1][1] += f.y * vy;
  k[1][2] += f.y * vz;
  k[2][2] += f.z * vz;
}

void mirror_lower(SectionTangent& k) {
  k[1][0] = k[0][1];
  k[2][0] = k[0][2];
  k[2][1] = k[1][2];
}

}  // namespace

Resultants integrate(Fibers fibers, Laws laws, const StrainPlane& plane) {
  Resultants s;
  for (const Fiber& f : fibers) add_fiber_force(s, f, ambient::stress(laws[f.law_index], fiber_strain(plane, f)));
  return s;
}

TangentResultants tangent_resultants_raw(Fibers fibers, Laws laws, const StrainPlane& plane) {
  TangentResultants out;
  for (const Fiber& f : fibers) {
    const ambient::AmbientLaw& law = laws[f.law_index];
    const double eps = fiber_strain(plane, f);
    add_fiber_force(out.s, f, ambient::stress(law, eps));
    add_fiber_stiffness(out.k, f, ambient::tangent(law, eps) * f.area);
  }
  mirror_lower(out.k);
  return out;
}

SectionTangent k0_matrix(Fibers fibers, Laws laws) {
  SectionTangent k{};
  for (const Fiber& f : fibers) add_fiber_stiffness(k, f, ambient::tangent_sup(laws[f.law_index]) * f.area);
  mirror_lower(k);
  return k;
}

}  // namespace brq_fiber::engine
