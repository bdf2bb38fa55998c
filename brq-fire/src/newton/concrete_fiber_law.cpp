// Hot concrete fibre law. The tangent is the exact derivative of the ascending curve,
// 6 f (1 - r³) / (ε_c1 (2 + r³)²), which equals the secant 1.5 f/ε_c1 at zero strain.
#include "brq_fire/newton/concrete_fiber_law.hpp"

namespace brq_fire::newton {

namespace {
double cube(double r) { return r * r * r; }
}  // namespace

HotConcrete HotConcrete::at(const brq_fiber::material::FireMaterial& material, double theta) {
  return {material.fc(theta), material.eps_c1(theta), material.eps_cu1(theta)};
}

// Compression is negative and tension carries no stress. The ascending branch peaks at -f when x =
// eps_c1 (3·(-eps_c1)·f / (eps_c1·3)). The descending line falls from -f there to zero at eps_cu1,
// and strains beyond that give zero.
double concrete_stress(const HotConcrete& p, double eps) {
  if (eps >= 0.0) return 0.0;
  const double x = -eps;
  if (x <= p.eps_c1) return 3.0 * eps * p.f / (p.eps_c1 * (2.0 + cube(x / p.eps_c1)));
  if (x <= p.eps_cu1) return -p.f * (eps + p.eps_cu1) / (p.eps_cu1 - p.eps_c1);
  return 0.0;
}

// Computes stress over strain on each branch without dividing by eps. At zero strain it returns
// the initial modulus 1.5 f/eps_c1 instead of zero.
double concrete_secant(const HotConcrete& p, double eps) {
  if (eps > 0.0) return 0.0;
  const double x = -eps;
  if (x <= p.eps_c1) return 3.0 * p.f / (p.eps_c1 * (2.0 + cube(x / p.eps_c1)));
  if (x <= p.eps_cu1) return p.f * (eps + p.eps_cu1) / ((p.eps_cu1 - p.eps_c1) * x);
  return 0.0;
}

double concrete_tangent(const HotConcrete& p, double eps) {
  if (eps > 0.0) return 0.0;
  const double x = -eps;
  // Past the peak the tangent is taken as zero, not as the slope of the descending line.
  if (x > p.eps_c1) return 0.0;
  const double r3 = cube(x / p.eps_c1);
  return 6.0 * p.f * (1.0 - r3) / (p.eps_c1 * (2.0 + r3) * (2.0 + r3));
}

// Each wrapper call rebuilds HotConcrete from the material at the given temperature.
double fiber_stress(const brq_fiber::material::FireMaterial& material, double theta, double eps) {
  return concrete_stress(HotConcrete::at(material, theta), eps);
}

double fiber_secant_modulus(const brq_fiber::material::FireMaterial& material, double theta, double eps) {
  return concrete_secant(HotConcrete::at(material, theta), eps);
}

double fiber_tangent_modulus(const brq_fiber::material::FireMaterial& material, double theta, double eps) {
  return concrete_tangent(HotConcrete::at(material, theta), eps);
}

}  // namespace brq_fire::newton
