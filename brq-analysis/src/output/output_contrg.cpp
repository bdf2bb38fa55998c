// The CONTRG stress formulas.
#include "brq_analysis/output/contrg.hpp"

namespace brq_analysis::output {

double generalized_stress(const std::array<double, 6>& coeffs, double constant,
                          const std::array<double, 6>& forces) {
  double sum = coeffs[0] * forces[0];
  for (std::size_t k = 1; k < 6; ++k) sum += coeffs[k] * forces[k];
  return constant + sum;
}

double fibre_normal_stress(const ContrgFibre& fibre, const ContrgSection& section, double n, double my,
                           double mz) {
  // The order of the terms is the order of the published values' rounding.
  double sigma = section.sx != 0.0 ? n / section.sx + 0.0 : 0.0;
  if (section.iy != 0.0) sigma = (fibre.z * my) / section.iy + sigma;
  if (section.iz != 0.0) sigma = sigma - (fibre.y * mz) / section.iz;
  return sigma;
}

}  // namespace brq_analysis::output
