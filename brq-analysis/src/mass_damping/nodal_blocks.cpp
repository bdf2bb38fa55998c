// Nodal mass blocks: an eccentric point mass and a block from its lower triangle.
#include "brq_analysis/mass_damping/mass_blocks.hpp"

#include "brq_model/number_text.hpp"

namespace brq_analysis::mass_damping {

Block6 eccentric_point_mass(double m, const Vec3& d, const Vec3& j) {
  Block6 b{};
  const auto at = [&b](std::size_t r, std::size_t c) -> double& { return b[6 * r + c]; };
  const double dx = d[0], dy = d[1], dz = d[2];
  for (std::size_t i = 0; i < 3; ++i) at(i, i) = m;
  // Coupling −m·[d]× in rows 0–2, its transpose m·[d]× in rows 3–5; products with a zero
  // component keep the sign of m·(−0.0).
  const std::array<std::array<double, 3>, 3> cross{{{0.0, -dz, dy}, {dz, 0.0, -dx}, {-dy, dx, 0.0}}};
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) {
      at(r, 3 + c) = -m * cross[r][c];
      at(3 + r, c) = m * cross[r][c];
    }
  // J − m·[d]×[d]×.
  at(3, 3) = m * (dy * dy + dz * dz) + j[0];
  at(4, 4) = m * (dx * dx + dz * dz) + j[1];
  at(5, 5) = m * (dx * dx + dy * dy) + j[2];
  at(3, 4) = at(4, 3) = -m * dx * dy;
  at(3, 5) = at(5, 3) = -m * dx * dz;
  at(4, 5) = at(5, 4) = -m * dy * dz;
  return b;
}

Block6 nodal_mass_from_lower(std::span<const double> terms) {
  if (terms.size() != 6 && terms.size() != 21)
    throw MassBlockError(brq_model::fmt(
        "nodal_mass_from_lower: expected 6 (plane) or 21 (spatial) lower-triangle terms, got {}", terms.size()));
  Block6 b{};
  std::size_t t = 0;
  for (std::size_t i = 0; t < terms.size(); ++i)
    for (std::size_t j = 0; j <= i; ++j, ++t) b[6 * i + j] = b[6 * j + i] = terms[t];
  return b;
}

}  // namespace brq_analysis::mass_damping
