// Regula falsi on the neutral-axis angle until the capacity moment is parallel to the action's.
#include "turn_to_ray.hpp"

#include <algorithm>

#include "brq_rc/rc_error.hpp"

namespace brq_rc::capacity {

state::Vec3 turn_to_ray(const RayPointAt& ray_point, const AcrossOf& across, AngleSample a, AngleSample b) {
  AngleSample best = std::abs(a.across) < std::abs(b.across) ? a : b;
  int retained = 0;
  double fa = a.across, fb = b.across;
  for (int i = 0; i < kAngleIterations; ++i) {
    double theta = (a.theta * fb - b.theta * fa) / (fb - fa);
    if (!(theta > std::min(a.theta, b.theta) && theta < std::max(a.theta, b.theta))) theta = (a.theta + b.theta) / 2;
    const std::optional<state::Vec3> r = ray_point(theta);
    if (!r) throw RcError(RcError::NoBracket{});
    const AngleSample c{theta, *r, across(*r)};
    if (parallel(c.r, c.across)) return c.r;
    if (std::abs(c.across) < std::abs(best.across)) best = c;
    if ((c.across < 0.0) == (fb < 0.0)) {
      b = c;
      fb = c.across;
      if (retained == -1) fa /= 2.0;
      retained = -1;
    } else {
      a = c;
      fa = c.across;
      if (retained == 1) fb /= 2.0;
      retained = 1;
    }
  }
  // A jump of the capacity across the action (a pivot domain changing with the angle) leaves no
  // point on the ray: its best sample would give a utilization off the action's direction.
  throw RcError(RcError::OffRay{std::abs(best.across) / std::hypot(best.r[1], best.r[2])});
}

}  // namespace brq_rc::capacity
