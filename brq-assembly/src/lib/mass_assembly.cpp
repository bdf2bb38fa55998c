// Dense consistent mass matrix.
#include "bar_dofs.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_elements/foundation.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/ordered_parallel.hpp"

namespace brq_assembly {
namespace {

// The 12×12 local consistent mass of one bar (before transformation).
brq_elements::Mat12 local_mass(const BarKinematics& bar) {
  brq_elements::Mat12 m{};
  const double l = bar.length;
  const double rho_a = bar.rho * bar.sx;
  if (rho_a != 0.0) {
    const double t = rho_a * l / 6.0;
    m[12 * 0 + 0] = m[12 * 6 + 6] = 2.0 * t;
    m[12 * 0 + 6] = m[12 * 6 + 0] = t;
    // The cubic consistent translational mass is the Winkler block with ρA as modulus.
    brq_elements::add_foundation_block(m, brq_elements::kQuadXY, rho_a, l, 1.0);
    brq_elements::add_foundation_block(m, brq_elements::kQuadXZ, rho_a, l, -1.0);
  }
  const double jm = bar.rho * (bar.ipol > 0.0 ? bar.ipol : bar.iy + bar.iz);
  if (jm != 0.0) {
    const double t = l * jm / 6.0;
    m[12 * 3 + 3] = m[12 * 9 + 9] = 2.0 * t;
    m[12 * 3 + 9] = m[12 * 9 + 3] = t;
  }
  const auto rotary = [&](std::size_t a, std::size_t b, double rho_i) {
    if (rho_i == 0.0) return;
    const double t = rho_i * l / 6.0;
    m[12 * a + a] += 2.0 * t;
    m[12 * b + b] += 2.0 * t;
    m[12 * a + b] += t;
    m[12 * b + a] += t;
  };
  rotary(4, 10, bar.rho * bar.iy);
  rotary(5, 11, bar.rho * bar.iz);
  return m;
}

}  // namespace

DenseMatrix assemble_mass(std::span<const BarKinematics> bars, const DofMap& dofs,
                          const NodeRotations& rotations) {
  if (dofs.n_free > kMaxDenseMassOrder)
    throw AssemblyError::unsupported(brq_model::fmt(
        "dense mass matrix of order {} exceeds the limit of {}", dofs.n_free, kMaxDenseMassOrder));
  DenseMatrix mass;
  mass.n = dofs.n_free;
  mass.values.assign(dofs.n_free * dofs.n_free, 0.0);

  std::vector<brq_elements::Mat12> global(bars.size());
  brq_model::parallel_for_ordered(bars.size(), 1, [&](std::size_t b) {
    const BarKinematics& bar = bars[b];
    const brq_elements::Mat12 m = brq_elements::transform_to_global(local_mass(bar), bar.frame);
    global[b] = apply_nodal_rot(m, rotations, bar.node_or, bar.node_ex);
  });

  // Serial in bar order, zeros included, so every entry's sum has a fixed order.
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const auto eqs = detail::bar_equations(bars[b], dofs);
    for (std::size_t i = 0; i < 12; ++i) {
      if (!eqs[i]) continue;
      for (std::size_t j = 0; j < 12; ++j)
        if (eqs[j]) mass(*eqs[i], *eqs[j]) += global[b][12 * i + j];
    }
  }
  return mass;
}

}  // namespace brq_assembly
