// A heated cross-section condensed into an equivalent elastic beam section: modulus-weighted
// rigidities about the modulus-weighted centroid (yc, zc) and the thermal resultants of the free
// strains. Under ε(y, z) = eps_xx + θ_y (z − zc) + θ_z (y − yc) on fibres answering linearly to
// ε − eps_thermal: N = ES eps_xx − N_th, M_z = EI_zz θ_z + EI_yz θ_y − M_th,z,
// M_y = EI_yy θ_y + EI_yz θ_z − M_th,y.
#pragma once

#include <span>

#include "brq_fiber/material/fire_material.hpp"
#include "brq_fiber/mesh/fiber_mesh.hpp"
#include "brq_fiber/section/section_error.hpp"

namespace brq_fiber::section {

struct CompositeFiber {
  double y = 0.0, z = 0.0;  // local section axes
  double area = 0.0;        // >= 0
  double e = 0.0;           // >= 0
  double eps_thermal = 0.0;
};

struct CompositeSection {
  double es = 0.0, n_th = 0.0, yc = 0.0, zc = 0.0;
  double ei_zz = 0.0, ei_yz = 0.0, ei_yy = 0.0;
  double m_th_z = 0.0, m_th_y = 0.0;
  double beta = 0.0;  // principal-axis angle in [−π/4, π/4], radians

  // Throws SectionError: no fibre, a non-finite input, a negative area or modulus, ES <= 0.
  static CompositeSection integrate(std::span<const CompositeFiber> fibers);
  // One fibre per mesh cell with the concrete's E_θ and free thermal strain at its temperature (°C).
  static CompositeSection from_mesh(const mesh::FiberMesh& mesh, const material::FireMaterial& material,
                                    std::span<const double> temps_c);
};

// 0 when ei_yz is 0 (either sign), else 0.5 atan(2 ei_yz / (ei_yy − ei_zz)), one-argument atan.
double principal_axis_angle(double ei_zz, double ei_yz, double ei_yy);

}  // namespace brq_fiber::section
