// Resal correction of the web shear.
#include "brq_thinwall/resal.hpp"

#include <cmath>

#include "brq_thinwall/thinwall_error.hpp"

namespace brq_thinwall {

namespace {
void finite(double v, const char* label) {
  if (!std::isfinite(v)) throw ThinWallError(ThinWallError::NonFiniteResal{label});
}
}  // namespace

// Every input is checked before summing, flange by flange in the order area, tan_alpha, sigma, so
// the first non-finite field is the one named.
ResalCorrection resal(double v_applied, std::span<const ResalFlange> flanges) {
  finite(v_applied, "v_applied");
  ResalCorrection r;
  for (const ResalFlange& f : flanges) {
    finite(f.area, "flange area");
    finite(f.tan_alpha, "flange tan_alpha");
    finite(f.sigma, "flange sigma");
  }
  // Each flange carries tan_alpha times its force area·sigma of the shear, and the web takes the
  // rest.
  for (const ResalFlange& f : flanges) r.delta_v += f.tan_alpha * (f.area * f.sigma);
  finite(r.delta_v, "delta_v");
  r.v_web = v_applied - r.delta_v;
  // With a zero applied shear, of either sign, factor keeps its default instead of dividing by
  // zero.
  if (v_applied != 0.0) r.factor = r.delta_v / v_applied;
  return r;
}

}  // namespace brq_thinwall
