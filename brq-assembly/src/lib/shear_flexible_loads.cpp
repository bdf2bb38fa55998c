// Fixed-end loads of a shear-flexible bar from those of the Euler–Bernoulli element.
#include "shear_flexible_loads.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <variant>

namespace brq_assembly::detail {
namespace {

// One bending plane: translation a, rotation b at the origin, translation d, rotation e at the
// extremity, and c = ±1/L of the chord rotation (as in the element's bending block).
void correct_plane(brq_elements::Vec12& f, const std::array<std::size_t, 4>& quad, double c, double phi) {
  const auto [a, b, d, e] = quad;
  const double sym = 0.5 * (f[b] + f[e]);
  const double delta = -sym * phi / (1.0 + phi);
  f[b] += delta;
  f[e] += delta;
  f[a] += 2.0 * c * delta;
  f[d] -= 2.0 * c * delta;
}

// Φ of a plane with bending rigidity ei and shear area as; absent or unusable values give none.
std::optional<double> shear_parameter(double ei, double g, const std::optional<double>& as, double length) {
  if (!as) return std::nullopt;
  const double phi = 12.0 * ei / (g * *as * length * length);
  if (!(phi > 0.0) || !(phi < 1e300)) return std::nullopt;
  return phi;
}

}  // namespace

brq_elements::Vec12 shear_flexible_loads(const BarKinematics& bar, const brq_elements::Vec12& f) {
  if (!std::holds_alternative<brq_model::SectionConstant>(*bar.section)) return f;
  brq_elements::Vec12 out = f;
  const double l = bar.length;
  if (const auto phi = shear_parameter(bar.e * bar.iz, bar.g, bar.sy, l)) correct_plane(out, {1, 5, 7, 11}, 1.0 / l, *phi);
  if (const auto phi = shear_parameter(bar.e * bar.iy, bar.g, bar.sz, l)) correct_plane(out, {2, 4, 8, 10}, -1.0 / l, *phi);
  return out;
}

}  // namespace brq_assembly::detail
