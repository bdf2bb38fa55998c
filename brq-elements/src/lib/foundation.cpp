// Winkler bed along a bar: consistent (cubic) transverse blocks, linear axial and torsional terms.
#include "brq_elements/foundation.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "brq_elements/stiffness.hpp"
#include "lib/index_check.hpp"

namespace brq_elements {

// Adds kf·L/420 times the cubic Hermite consistent block; s flips only the terms that pair a
// translation with a rotation. Example: kf = 1, L = 420 gives q = 1, so the two translation
// diagonals gain 156 and each rotation diagonal gains 4·420².
void add_foundation_block(Mat12& k, const Quad& quad, double kf, double length, double s) {
  // Every index is checked before the unchecked writes through `at`.
  for (std::size_t i : quad) detail::check_index(i, 12);
  const auto [a, b, d, e] = quad;
  auto at = [&k](std::size_t i, std::size_t j) -> double& { return k[12 * i + j]; };

  const double q = kf * length / 420.0;
  const double l2 = length * length;
  at(a, a) += 156.0 * q;
  at(d, d) += 156.0 * q;
  at(a, d) += 54.0 * q;
  at(d, a) += 54.0 * q;
  at(b, b) += 4.0 * q * l2;
  at(e, e) += 4.0 * q * l2;
  at(b, e) += -3.0 * q * l2;
  at(e, b) += -3.0 * q * l2;
  at(a, b) += s * (22.0 * q * length);
  at(b, a) += s * (22.0 * q * length);
  at(a, e) += s * (-13.0 * q * length);
  at(e, a) += s * (-13.0 * q * length);
  at(d, b) += s * (13.0 * q * length);
  at(b, d) += s * (13.0 * q * length);
  at(d, e) += s * (-22.0 * q * length);
  at(e, d) += s * (-22.0 * q * length);
}

namespace {

// Writes, not adds, the linear two-node block t·[[2, 1], [1, 2]] with t = modulus·L/6; for
// example, modulus 3 and L 2 give diagonals 2 and off-diagonals 1.
void set_linear_pair(Mat12& k, std::size_t i, std::size_t j, double modulus, double length) {
  const double t = modulus * length / 6.0;
  k[12 * i + i] = 2.0 * t;
  k[12 * j + j] = 2.0 * t;
  k[12 * i + j] = t;
  k[12 * j + i] = t;
}

// Linear shape functions (1 − ξ, ξ) integrated over [x0, x1].
void set_linear_pair_zone(Mat12& k, std::size_t i, std::size_t j, double modulus, double length,
                          double x0, double x1) {
  // The zone in bar coordinates ξ, from xi0 over a width of dxi.
  const double xi0 = x0 / length;
  const double dxi = x1 / length - xi0;
  double kii = 0.0, kij = 0.0, kjj = 0.0;
  for (std::size_t g = 0; g < kGauss8Xi.size(); ++g) {
    const double xi = xi0 + dxi * kGauss8Xi[g];
    // Scaling by the zone length turns the [0, 1] weights into dx. The quadratic integrand is
    // integrated exactly.
    const double w = modulus * kGauss8W[g] * (x1 - x0);
    kii += w * (1.0 - xi) * (1.0 - xi);
    kij += w * xi * (1.0 - xi);
    kjj += w * xi * xi;
  }
  k[12 * i + i] = kii;
  k[12 * i + j] = kij;
  k[12 * j + i] = kij;
  k[12 * j + j] = kjj;
}

}  // namespace

// Each modulus contributes only when it is non-zero: axial on indices 0 and 6, torsion on 3 and 9,
// then the two bending planes.
Mat12 foundation_stiffness(double kfx, double kfy, double kfz, double kmx, double length) {
  Mat12 k{};
  if (kfx != 0.0) set_linear_pair(k, 0, 6, kfx, length);
  if (kmx != 0.0) set_linear_pair(k, 3, 9, kmx, length);
  if (kfy != 0.0) add_foundation_block(k, kQuadXY, kfy, length, 1.0);
  if (kfz != 0.0) add_foundation_block(k, kQuadXZ, kfz, length, -1.0);
  return k;
}

void add_foundation_block_zone(Mat12& k, const Quad& quad, double kf, double length, double s,
                               double x0, double x1) {
  for (std::size_t i : quad) detail::check_index(i, 12);
  // Written as !(x1 > x0) so that a NaN end adds nothing rather than NaN entries.
  if (kf == 0.0 || !(x1 > x0)) return;
  // The Gauss points are spread over the zone. Products of cubics are degree 6, within the
  // exactness of the 8-point rule, so the full-bar zone matches add_foundation_block to rounding.
  const double dxi = x1 / length - x0 / length;
  for (std::size_t g = 0; g < kGauss8Xi.size(); ++g) {
    const double xi = x0 / length + dxi * kGauss8Xi[g];
    const double dw = (x1 - x0) * kf * kGauss8W[g];
    const double xi2 = xi * xi;
    const double xi3 = xi2 * xi;
    // Hermite shape functions at ξ, with the rotation ones scaled by L and by the plane sign s.
    const double h[4] = {1.0 - 3.0 * xi2 + 2.0 * xi3, s * (length * (xi - 2.0 * xi2 + xi3)),
                         3.0 * xi2 - 2.0 * xi3, s * (length * (xi3 - xi2))};
    for (std::size_t i = 0; i < 4; ++i) {
      for (std::size_t j = 0; j < 4; ++j) k[12 * quad[i] + quad[j]] += dw * h[i] * h[j];
    }
  }
}

Mat12 foundation_stiffness_zone(double kfx, double kfy, double kfz, double kmx, double length,
                                double x0, double x1) {
  // The negated test also catches NaN. A zero length clamps both ends to 0 and returns a zero
  // matrix.
  if (!(length >= 0.0)) throw std::logic_error("foundation zone on a bar of negative or NaN length");
  // For example, x0 = −1 and x1 = 12 on L = 10 become [0, 10].
  x0 = std::clamp(x0, 0.0, length);
  x1 = std::clamp(x1, 0.0, length);
  Mat12 k{};
  if (kfx != 0.0 && x0 < x1) set_linear_pair_zone(k, 0, 6, kfx, length, x0, x1);
  if (kmx != 0.0 && x0 < x1) set_linear_pair_zone(k, 3, 9, kmx, length, x0, x1);
  add_foundation_block_zone(k, kQuadXY, kfy, length, 1.0, x0, x1);
  add_foundation_block_zone(k, kQuadXZ, kfz, length, -1.0, x0, x1);
  return k;
}

Mat12 foundation_stiffness_zones(std::span<const brq_model::SoilZone> zones, double length) {
  Mat12 k{};
  // The furthest end reached so far, where the next zone starts.
  double x_start = 0.0;
  for (const brq_model::SoilZone& zone : zones) {
    const brq_model::SoilProps& s = zone.soil;
    // Zones ending at 4, 3 and 8 on L = 10 cover [0, 4], nothing, and [4, 8]; [8, 10] has no soil.
    const Mat12 kz = foundation_stiffness_zone(s.kfx, s.kfy, s.kfz, s.kmx, length, x_start, zone.x_end);
    for (std::size_t i = 0; i < k.size(); ++i) k[i] += kz[i];
    // A zone ending before the furthest end reached covers nothing, and must not let the next
    // zone cover that stretch a second time.
    if (zone.x_end > x_start) x_start = zone.x_end;
  }
  return k;
}

}  // namespace brq_elements
