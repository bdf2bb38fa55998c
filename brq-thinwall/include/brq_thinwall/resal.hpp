// Resal correction of the web shear of a variable-depth member: inclined flange chords carry part
// of the shear force.
#pragma once

#include <optional>
#include <span>

namespace brq_thinwall {

struct ResalFlange {
  double area = 0.0, tan_alpha = 0.0, sigma = 0.0;  // chord area, slope dh/dx, stress (tension +)
};

struct ResalCorrection {
  double delta_v = 0.0;           // sum(tan_alpha * area * sigma)
  double v_web = 0.0;             // v_applied - delta_v
  std::optional<double> factor;   // delta_v / v_applied; none when v_applied is 0
};

// NonFiniteResal naming "v_applied", "flange area", "flange tan_alpha", "flange sigma" or "delta_v".
ResalCorrection resal(double v_applied, std::span<const ResalFlange> flanges);

}  // namespace brq_thinwall
