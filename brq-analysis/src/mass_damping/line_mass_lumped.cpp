// Two end masses of a varying line mass that keep its total and its centroid.
#include <variant>

#include "brq_analysis/mass_damping/mass_blocks.hpp"

namespace brq_analysis::mass_damping {
namespace {

// ∫₀¹ q(ξ) dξ and ∫₀¹ ξ·q(ξ) dξ of each law.
struct Moments {
  double mean;
  double first;
};

struct MomentsOf {
  Moments operator()(const LineMassLaw::Uniform& u) const { return {u.a, u.a * 0.5}; }
  Moments operator()(const LineMassLaw::Linear& u) const { return {(u.a + u.b) * 0.5, u.a / 6.0 + u.b / 3.0}; }
  // a at the origin, b at mid-span, c at the extremity.
  Moments operator()(const LineMassLaw::Parabolic& u) const {
    return {(u.c + (u.a + 4.0 * u.b)) / 6.0,
            u.a * 0.5 + ((4.0 * u.b - u.c - 3.0 * u.a) / 3.0 + 2.0 * ((u.a + u.c) - 2.0 * u.b) * 0.25)};
  }
};

}  // namespace

LumpedMasses line_mass_lumped(const LineMassLaw& law, double l) {
  const Moments m = std::visit(MomentsOf{}, law.kind);
  const double total = l * m.mean;
  if (l == 0.0 || total == 0.0) return {};
  // The extremity carries the first moment over the length: total·(centroid / l).
  const double extremity = total * ((l * (l * m.first)) / total / l);
  return {total - extremity, extremity};
}

}  // namespace brq_analysis::mass_damping
