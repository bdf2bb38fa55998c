// The angle refinement of a biaxial capacity on synthetic capacity curves: it returns a point on
// the ray when one exists and says how far off it stays when the curve jumps across the ray.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "brq_rc/rc_error.hpp"
#include "capacity/turn_to_ray.hpp"

namespace brq_rc::capacity {
namespace {

using state::Vec3;

// The action's moment is along My, so the across component of a point is its Mz.
double mz_across(const Vec3& r) { return r[2]; }

AngleSample sample(const RayPointAt& ray_point, double theta) {
  const Vec3 r = *ray_point(theta);
  return {theta, r, mz_across(r)};
}

TEST(TurnToRay, ContinuousCrossComponentReachesTheRay) {
  const RayPointAt smooth = [](double theta) -> std::optional<Vec3> {
    return Vec3{-1e6, 2e5, 2e5 * (theta - 0.3) * (1.0 + theta)};
  };
  const Vec3 r = turn_to_ray(smooth, mz_across, sample(smooth, 0.0), sample(smooth, 0.6));
  EXPECT_TRUE(parallel(r, r[2]));
  EXPECT_EQ(r[1], 2e5);
}

// A capacity moment that jumps from 0.4 % on one side of the action to 2 % on the other: no angle
// gives a point on the ray, and the best sample must not stand in for one.
TEST(TurnToRay, JumpAcrossTheRayIsRefusedWithItsSize) {
  const RayPointAt jump = [](double theta) -> std::optional<Vec3> {
    return Vec3{-1e6, 1e5, theta < 0.3 ? -4e2 : 2e3};
  };
  try {
    const Vec3 r = turn_to_ray(jump, mz_across, sample(jump, 0.0), sample(jump, 0.6));
    FAIL() << "returned a point with Mz " << r[2];
  } catch (const RcError& e) {
    EXPECT_STREQ(e.what(),
                 "ULS capacity: the capacity moment stays 4.000e-3 of its norm across the action after 100 angle "
                 "steps");
  }
}

TEST(TurnToRay, TurnThatLosesTheRayIsNoBracket) {
  const RayPointAt lost = [](double theta) -> std::optional<Vec3> {
    if (theta > 0.1 && theta < 0.5) return std::nullopt;
    return Vec3{-1e6, 1e5, 1e5 * (theta - 0.3)};
  };
  EXPECT_THROW(turn_to_ray(lost, mz_across, sample(lost, 0.0), sample(lost, 0.6)), RcError);
}

}  // namespace
}  // namespace brq_rc::capacity
