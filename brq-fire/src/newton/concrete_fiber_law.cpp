// Hot concrete fibre law. The tangent is the exact derivative of the ascending curve,
// 6 f (1 - r³) / (ε_c1 (2 + r³)²), which equals the secant 1.5 f/ε_c1 at zero strain.
#include "brq_fire/newton/concrete_fiber_law.hpp"

namespace brq_fire::newton {

namespace {

struct Point {
  double f, eps1, epsu, x;  // strength, peak strain, ultimate strain, compression -ε
};

Point at(const brq_fiber::material::FireMaterial& m, double theta, double eps) {
  return {m.fc(theta), m.eps_c1(theta), m.eps_cu1(theta), -eps};
}

double cube(double r) { return r * r * r; }

}  // namespace

double fiber_stress(const brq_fiber::material::FireMaterial& material, double theta, double eps) {
  if (eps >= 0.0) return 0.0;
  const Point p = at(material, theta, eps);
  if (p.x <= p.eps1) return 3.0 * eps * p.f / (p.eps1 * (2.0 + cube(p.x / p.eps1)));
  if (p.x <= p.epsu) return -p.f * (eps + p.epsu) / (p.epsu - p.eps1);
  return 0.0;
}

double fiber_secant_modulus(const brq_fiber::material::FireMaterial& material, double theta, double eps) {
  if (eps > 0.0) return 0.0;
  const Point p = at(material, theta, eps);
  if (p.x <= p.eps1) return 3.0 * p.f / (p.eps1 * (2.0 + cube(p.x / p.eps1)));
  if (p.x <= p.epsu) return p.f * (eps + p.epsu) / ((p.epsu - p.eps1) * p.x);
  return 0.0;
}

double fiber_tangent_modulus(const brq_fiber::material::FireMaterial& material, double theta, double eps) {
  if (eps > 0.0) return 0.0;
  const Point p = at(material, theta, eps);
  if (p.x > p.eps1) return 0.0;
  const double r3 = cube(p.x / p.eps1);
  return 6.0 * p.f * (1.0 - r3) / (p.eps1 * (2.0 + r3) * (2.0 + r3));
}

}  // namespace brq_fire::newton
