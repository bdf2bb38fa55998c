// Consistent geometric stiffness (cubic deflection shapes) of a bar under axial force.
#include "brq_elements/geometric.hpp"

#include "lib/index_check.hpp"

namespace brq_elements {

// Adds the axial-force terms of one bending plane at the four quad indices (translation and
// rotation at the origin, then at the extremity). Every index is checked below 12 before any entry
// changes.
void add_geometric_block(Mat12& k, const Quad& quad, double p, double length, double s) {
  for (std::size_t i : quad) detail::check_index(i, 12);
  const auto [a, b, d, e] = quad;
  auto at = [&k](std::size_t i, std::size_t j) -> double& { return k[12 * i + j]; };

  // With p = 10 and length = 2: tt = 6, rr ≈ 2.667, rr_far ≈ −0.667 and tr = ±1.
  const double tt = p * 6.0 / (length * 5.0);
  const double rr = (p + p) * length / 15.0;
  const double rr_far = length * p / (-30.0);
  const double tr = p / 10.0 * s;
  at(a, a) += tt;
  at(d, d) += tt;
  at(a, d) += -tt;
  at(d, a) += -tt;
  at(b, b) += rr;
  at(e, e) += rr;
  at(b, e) += rr_far;
  at(e, b) += rr_far;
  at(a, b) += tr;
  at(b, a) += tr;
  at(a, e) += tr;
  at(e, a) += tr;
  at(d, b) += -tr;
  at(b, d) += -tr;
  at(d, e) += -tr;
  at(e, d) += -tr;
}

Mat12 geometric_stiffness(double n, double length) {
  Mat12 k{};
  add_geometric_block(k, kQuadXY, n, length, 1.0);
  // s = −1 flips the sign of every translation–rotation term for the XZ plane.
  add_geometric_block(k, kQuadXZ, n, length, -1.0);
  return k;
}

}  // namespace brq_elements
