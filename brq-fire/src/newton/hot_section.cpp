/*
 * Condenses a heated bar's fibres into a composite section for one iteration. FiberState carries
 * each fibre's moduli, last stress and last mechanical strain between iterations. condense
 * combines these with the setup's geometry into a HotSection whose frame quantities are referred
 * to the cold area.
 */
#include "newton/hot_section.hpp"

#include <cmath>

namespace brq_fire::newton {

FiberState::FiberState(const BarSetup& setup)
    : modulus(setup.initial_moduli()),
      secant(modulus),
      stress(modulus.size(), 0.0),
      mech(modulus.size(), 0.0) {}

bool HotSection::rigid() const {
  return s.ei_zz > 0.0 && s.ei_yy > 0.0 && iy > 0.0 && iz > 0.0 && std::isfinite(det) &&
         det > 1e-14 * s.ei_zz * s.ei_yy;
}

HotSection condense(const BarSetup& setup, const FiberState& state, std::span<const double> moduli, bool tangent,
                    double area, std::vector<brq_fiber::section::CompositeFiber>& scratch) {
  const std::size_t n = setup.fibers.size();
  scratch.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const FiberSetup& f = setup.fibers[i];
    double free_strain = f.eps_th;
    // A tangent fibre's free strain is set so that E_t·(ε − free) gives back the last stress at
    // the last mechanical strain.
    if (tangent && moduli[i] > 0.0) free_strain = f.eps_th + state.mech[i] - state.stress[i] / moduli[i];
    scratch[i] = {f.y, f.z, f.area, moduli[i], free_strain};
  }
  HotSection h;
  h.s = brq_fiber::section::CompositeSection::integrate(scratch);
  h.n_th = h.s.n_th;
  h.m_th_z = h.s.m_th_z;
  h.m_th_y = h.s.m_th_y;
  if (tangent) {
    for (std::size_t i = 0; i < n; ++i) {
      if (moduli[i] > 0.0) continue;
      const FiberSetup& f = setup.fibers[i];
      const double force = state.stress[i] * f.area;
      h.n_th -= force;
      h.m_th_z -= force * (f.y - h.s.yc);
      h.m_th_y -= force * (f.z - h.s.zc);
    }
  }
  // Setting e_ref = EA/A keeps the frame's area at its cold value.
  h.e_ref = h.s.es / area;
  h.iz = h.s.ei_zz / h.e_ref;
  h.iy = h.s.ei_yy / h.e_ref;
  h.det = h.s.ei_zz * h.s.ei_yy - h.s.ei_yz * h.s.ei_yz;
  return h;
}

}  // namespace brq_fire::newton
