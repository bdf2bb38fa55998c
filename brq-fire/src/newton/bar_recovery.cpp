/*
 * Turns the static forces of one heated bar into its fibre state. N, My and Mz, together with the
 * hot section's thermal resultants, give the strain plane about the hot centroid. Each fibre is
 * evaluated on its law at its mechanical strain, and the stresses are summed back into forces and
 * compared with the bar's. The moduli for the next iteration are then written into `fibers`.
 * Concrete fibres come first in `setup.fibers` and steel follows, and `used` and `fibers` share
 * that indexing.
 */
#include "newton/bar_recovery.hpp"

#include <algorithm>
#include <cmath>

namespace brq_fire::newton {

const char* test_name(BarTest test) {
  switch (test) {
    case BarTest::Modulus: return "modulus";
    case BarTest::AxialForce: return "axial force";
    case BarTest::MomentZ: return "moment z";
    case BarTest::MomentY: return "moment y";
  }
  return "";
}

using brq_fiber::steel_fire::steel_secant_params;
using brq_fiber::steel_fire::steel_stress_params;
using brq_fiber::steel_fire::steel_tangent_params;

BarRecovery recover_bar(const BarSetup& setup, const HotSection& hot, std::span<const double> used,
                        const std::array<double, 6>& forces, const NewtonOptions& options, bool next_secant,
                        FiberState& fibers) {
  const auto& s = hot.s;
  const double n_bar = forces[0], my_bar = forces[4], mz_bar = forces[5];
  BarRecovery out;
  FireBarState& st = out.state;
  st.bar = setup.bar;
  st.section = s;
  st.eps_xx = (n_bar + hot.n_th) / s.es;
  const double a = hot.m_th_z - mz_bar;
  const double b = my_bar + hot.m_th_y;
  // Cramer's rule on ei_zz θ_z + ei_yz θ_y = a and ei_yz θ_z + ei_yy θ_y = b, with hot.det as its
  // determinant.
  st.theta_z = (a * s.ei_yy - b * s.ei_yz) / hot.det;
  st.theta_y = (b * s.ei_zz - a * s.ei_yz) / hot.det;

  const std::size_t n_concrete = setup.concrete.size();
  const std::size_t n_steel = setup.steel.size();
  st.fiber_strain.resize(n_concrete);
  st.fiber_stress.resize(n_concrete);
  st.fiber_modulus.resize(n_concrete);
  st.steel_strain.resize(n_steel);
  st.steel_stress.resize(n_steel);
  st.steel_modulus.resize(n_steel);

  double delta = 0.0, eps_max = 0.0, dy_max = 0.0, dz_max = 0.0;
  for (std::size_t i = 0; i < setup.fibers.size(); ++i) {
    const FiberSetup& f = setup.fibers[i];
    const double dy = f.y - s.yc, dz = f.z - s.zc;
    const double eps = st.eps_xx + st.theta_z * dy + st.theta_y * dz;
    double m = eps - f.eps_th;
    double sigma = 0.0, secant = 0.0, tangent = 0.0;
    if (i < n_concrete) {
      // A tensile strain no larger than eps_dead becomes 0, so the fibre reads as unstrained.
      // Compression and larger tension pass unchanged.
      if (!(m > options.eps_dead)) m = std::min(m, 0.0);
      const HotConcrete& law = setup.concrete[i];
      sigma = concrete_stress(law, m);
      secant = concrete_secant(law, m);
      tangent = next_secant ? secant : concrete_tangent(law, m);
      st.fiber_strain[i] = eps;
      st.fiber_stress[i] = sigma;
      st.fiber_modulus[i] = secant;
    } else {
      const auto& law = setup.steel[i - n_concrete];
      sigma = steel_stress_params(law, m);
      secant = steel_secant_params(law, m);
      // Steel tangents are floored at 0 so that a falling branch adds no negative stiffness.
      tangent = next_secant ? secant : std::max(steel_tangent_params(law, m), 0.0);
      st.steel_strain[i - n_concrete] = eps;
      st.steel_stress[i - n_concrete] = sigma;
      st.steel_modulus[i - n_concrete] = secant;
    }
    const double force = sigma * f.area;
    st.n += force;
    // Moments are taken about the hot centroid, and Σ σA dy is checked against −Mz below.
    st.mz += force * dy;
    st.my += force * dz;
    delta = std::max(delta, std::fabs(secant - used[i]));
    eps_max = std::max({eps_max, std::fabs(eps), std::fabs(f.eps_th)});
    dy_max = std::max(dy_max, std::fabs(dy));
    dz_max = std::max(dz_max, std::fabs(dz));
    fibers.modulus[i] = tangent;
    fibers.secant[i] = secant;
    fibers.stress[i] = sigma;
    fibers.mech[i] = m;
  }
  fibers.tangent = !next_secant;

  // Example: tol_force 1e-9, ES 1e9 N, eps_max 1e-3, with N and Σ σA both 0, give 1e-3 N. The
  // 1e-12 floor keeps the tolerance positive at zero strain.
  const double force_tol = options.tol_force * (s.es * std::max(eps_max, 1e-12) + std::fabs(n_bar) + std::fabs(st.n));
  const double modulus_tol = options.tol_modulus * setup.e_max;
  const double mz_tol = std::max(dy_max, 1e-12) * force_tol, my_tol = std::max(dz_max, 1e-12) * force_tol;
  const double n_off = std::fabs(st.n - n_bar), mz_off = std::fabs(mz_bar + st.mz), my_off = std::fabs(st.my - my_bar);
  // All four tests must hold, and a NaN misfit fails its comparison.
  out.converged = delta <= modulus_tol && n_off <= force_tol && mz_off <= mz_tol && my_off <= my_tol;
  out.misfit = {delta / modulus_tol, n_off / force_tol, mz_off / mz_tol, my_off / my_tol};
  return out;
}

}  // namespace brq_fire::newton
