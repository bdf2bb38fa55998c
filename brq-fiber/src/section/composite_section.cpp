// Two passes over the fibres: weights and first moments give ES and the centroid, then the second
// moments and thermal moments about it.
#include "brq_fiber/section/composite_section.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace brq_fiber::section {

namespace {

// Non-finite values are reported as BadFiber before the sign checks. Zero area or zero modulus
// passes.
void check(const CompositeFiber& f, std::uint64_t i) {
  using E = SectionError;
  if (!std::isfinite(f.y) || !std::isfinite(f.z) || !std::isfinite(f.area) || !std::isfinite(f.e) ||
      !std::isfinite(f.eps_thermal))
    throw E(E::BadFiber{i});
  if (f.area < 0.0) throw E(E::NegativeArea{i});
  if (f.e < 0.0) throw E(E::NegativeModulus{i});
}

}  // namespace

// Halves atan(2·EI_yz / (EI_yy − EI_zz)), which keeps the angle within ±π/4. A zero product moment
// gives 0. For ei_zz 1, ei_yz 1 and ei_yy 3, atan(1)/2 = π/8.
double principal_axis_angle(double ei_zz, double ei_yz, double ei_yy) {
  if (ei_yz == 0.0) return 0.0;
  return 0.5 * std::atan((ei_yz + ei_yz) / (ei_yy - ei_zz));
}

// Pass one sums the weights E·A with their first and thermal moments. A non-positive total
// stiffness leaves no centroid and throws. Pass two takes the second and thermal moments about
// that centroid.
CompositeSection CompositeSection::integrate(std::span<const CompositeFiber> fibers) {
  if (fibers.empty()) throw SectionError(SectionError::NoFibers{});
  for (std::size_t i = 0; i < fibers.size(); ++i) check(fibers[i], i);
  CompositeSection s;
  double sy = 0.0, sz = 0.0;
  for (const CompositeFiber& f : fibers) {
    const double w = f.e * f.area;
    s.es += w;
    sy += w * f.y;
    sz += w * f.z;
    s.n_th += w * f.eps_thermal;
  }
  if (!(s.es > 0.0)) throw SectionError(SectionError::DeadSection{});
  s.yc = sy / s.es;
  s.zc = sz / s.es;
  for (const CompositeFiber& f : fibers) {
    const double w = f.e * f.area;
    const double dy = f.y - s.yc, dz = f.z - s.zc;
    // ei_zz is summed from dy² and ei_yy from dz².
    s.ei_zz += w * dy * dy;
    s.ei_yz += w * dy * dz;
    s.ei_yy += w * dz * dz;
    s.m_th_z += w * dy * f.eps_thermal;
    s.m_th_y += w * dz * f.eps_thermal;
  }
  s.beta = principal_axis_angle(s.ei_zz, s.ei_yz, s.ei_yy);
  return s;
}

// The temperatures are validated before the fibre count. An empty mesh with an empty field passes
// both checks and then fails as NoFibers.
CompositeSection CompositeSection::from_mesh(const mesh::FiberMesh& mesh, const material::FireMaterial& material,
                                             std::span<const double> temps_c) {
  const std::size_t n = mesh.germs.size();
  if (temps_c.size() != n) throw SectionError(SectionError::FieldLength{n, temps_c.size()});
  for (std::size_t j = 0; j < n; ++j)
    if (!std::isfinite(temps_c[j]) || temps_c[j] <= -273.0) throw SectionError(SectionError::BadFiber{j});
  if (n == 0) throw SectionError(SectionError::NoFibers{});
  std::vector<CompositeFiber> fibers(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double t = temps_c[j];
    // One fibre per cell at its germ, weighted by the cell area, with modulus and thermal strain
    // taken at the cell's temperature.
    fibers[j] = {mesh.germs[j][0], mesh.germs[j][1], mesh.areas[j], material.e_modulus(t),
                 material.thermal_strain(t)};
  }
  return integrate(fibers);
}

}  // namespace brq_fiber::section
