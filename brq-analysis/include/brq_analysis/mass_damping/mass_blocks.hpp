// Builders of nodal mass blocks and of the consistent mass block of a bar with a line mass that
// varies along it. 6×6 blocks: rows and columns dx, dy, dz, rx, ry, rz (global frame for nodal
// blocks). 12×12 blocks: local u, v, w, θx, θy, θz of the origin end, then of the extremity.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>

namespace brq_analysis::mass_damping {

using Block6 = std::array<double, 36>;    // row by row
using Block12 = std::array<double, 144>;  // row by row
using Vec3 = std::array<double, 3>;

// A value along the bar in the relative abscissa ξ ∈ [0, 1].
struct LineMassLaw {
  struct Uniform {
    double a = 0.0;
  };
  struct Linear {  // a at the origin, b at the extremity
    double a = 0.0, b = 0.0;
  };
  struct Parabolic {  // through (0, a), (0.5, b), (1, c)
    double a = 0.0, b = 0.0, c = 0.0;
  };
  std::variant<Uniform, Linear, Parabolic> kind;

  double at(double xi) const;
};

// The refusal of a malformed term list; its text is the whole message.
class MassBlockError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct LumpedMasses {
  double origin = 0.0;
  double extremity = 0.0;
};

// The line mass of a bar of length l as two end masses with the same total and centroid; both 0
// when l or the total is 0.
LumpedMasses line_mass_lumped(const LineMassLaw& law, double l);

// Point mass m rigidly offset by d from its node, with own inertias j = (Jxx, Jyy, Jzz).
Block6 eccentric_point_mass(double m, const Vec3& d, const Vec3& j);

// Symmetric block from the lower triangle read row by row: 6 terms fill the translations, 21
// the whole block. Throws MassBlockError for any other count.
Block6 nodal_mass_from_lower(std::span<const double> terms);

// Local consistent mass of a bar of length l: mu per length (translations), iota = ρ·Ip
// (torsion), riy = ρ·Iy and riz = ρ·Iz (rotary inertias). Linear shapes for u, θx, θy, θz, cubic
// Hermite shapes for the bending translations; 6-point Gauss–Legendre quadrature.
Block12 consistent_line_mass_block(const LineMassLaw& mu, const LineMassLaw& iota, const LineMassLaw& riy,
                                   const LineMassLaw& riz, double l);

// Adds the cubic-Hermite bending mass of one plane at local indices (i1, i2, i3, i4) =
// (translation, rotation) at each end; sign −1 reverses the rotation couplings (the w plane).
// Throws std::out_of_range, before adding anything, for an index above 11.
void add_hermite_block(Block12& block, const std::array<std::size_t, 4>& indices, const LineMassLaw& mu, double l,
                       double sign);

}  // namespace brq_analysis::mass_damping
