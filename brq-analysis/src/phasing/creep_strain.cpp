// Imposed creep and shrinkage strains of one bar from its internal forces, and the rigidities in
// force for it.
#include <cmath>
#include <stdexcept>

#include "brq_analysis/phasing/creep_kernels.hpp"
#include "brq_model/section_variation.hpp"

namespace brq_analysis::phasing {

double quotient_or_zero(double value, double rigidity) { return rigidity == 0.0 ? 0.0 : value / rigidity; }

Rigidity effective_rig(const PhasingCtx& ctx, const std::map<Id, Id>& section_overrides, std::size_t i) {
  const auto it = section_overrides.find(ctx.model().bars[i].id);
  if (it == section_overrides.end()) return ctx.rigidities()[i];
  const auto pos = ctx.index().sections.find(it->second);
  if (pos == ctx.index().sections.end()) throw std::logic_error("phasing: overriding section not in the model");
  const brq_model::Props p = brq_model::props_at(ctx.model().sections[pos->second].kind, 0.5);
  const double e = ctx.moduli()[i];
  return {e * p.sx, e * p.iy, e * p.iz};
}

SectionForces creep_section_forces(const BarForces& record, double xi) {
  const auto& f = record.f_local;
  const double l = record.length;
  const auto& s = record.span_load;
  const double a1 = s[0][1], a2 = s[0][2], t1 = s[1][1], t2 = s[1][2], m1 = s[2][1], m2 = s[2][2];
  const double e = 1.0 - xi, p = xi * xi - xi, q = xi * xi * xi - xi;
  const double g = q / 6.0 - p / 4.0, h = (xi * xi * xi * xi - xi) / 12.0 - p / 6.0;
  SectionForces out;
  out.n = xi * f[6] - e * f[0];
  if (a1 != 0.0 || a2 != 0.0) out.n -= l * (p * a1 / 2.0 + q * a2 / 3.0);
  out.my = xi * f[10] - e * f[4] + e * xi * l * (-f[2] - f[8]) / 2.0;
  if (m1 != 0.0 || m2 != 0.0) out.my -= l * l * (g * m1 + h * m2);
  out.mz = xi * f[11] - e * f[5] - e * xi * l * (-f[1] - f[7]) / 2.0;
  if (t1 != 0.0 || t2 != 0.0) out.mz += l * l * (g * t1 + h * t2);
  return out;
}

std::optional<brq_model::Load> creep_strain_load(const BarForces& record, const Rigidity& rig, double a,
                                                 double b, double eps0) {
  std::array<brq_model::F4, 3> strains{};
  const double stations[3] = {0.0, 0.5, 1.0};
  for (std::size_t j = 0; j < 3; ++j) {
    const SectionForces sf = creep_section_forces(record, stations[j]);
    strains[j] = {quotient_or_zero(sf.n * a * b, rig[0]) - eps0, 0.0, -quotient_or_zero(sf.my * a * b, rig[1]),
                  quotient_or_zero(sf.mz * a * b, rig[2])};
  }
  bool any = false;
  for (const auto& s4 : strains)
    for (double v : s4) any = any || v != 0.0;
  if (!any) return std::nullopt;
  return brq_model::load::ImposedStrainParabolic{record.bar, strains[0], strains[1], strains[2]};
}

}  // namespace brq_analysis::phasing
