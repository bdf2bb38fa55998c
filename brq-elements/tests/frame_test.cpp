/*
 * Checks local_frame against hand-worked axes for aligned, inclined, rolled and vertical bars, and
 * checks orthonormality and x × y = z for arbitrary bars and rolls. It also tests where the
 * vertical fallback takes over and the zero-length limit. Expected axes follow chord_frame: z is
 * the global vertical with its part along x removed, y = z × x, and beta rolls y and z about x.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "brq_elements/frame.hpp"

namespace {

using brq_elements::BarFrame;
using brq_elements::ElemError;
using brq_elements::local_frame;
using brq_model::Vec3;
using V = std::array<double, 3>;

// The tolerance is absolute, which suits unit axis components.
void expect_vec_near(const V& got, const V& want, const std::string& what, double tol = 1e-12) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " component " << i;
}

struct FrameCase {
  const char* name;
  Vec3 d;
  double beta;
  V x, y, z;
};

TEST(LocalFrame, AxesForTypicalDirections) {
  const double h = std::sqrt(0.5);
  const double half_pi = std::numbers::pi / 2;
  // Along Y, x = (0,1,0) and z = (0,0,1), so y = z × x = (−1,0,0). Vertical up falls back to y =
  // (0,1,0), z = (−1,0,0). Rolling that by 90° gives y = z0 and z = −y0.
  const FrameCase cases[] = {
      {"along X", {4, 0, 0}, 0.0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"along Y", {0, 2, 0}, 0.0, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      {"along -X", {-3, 0, 0}, 0.0, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      {"rising at 45 deg in XZ", {1, 0, 1}, 0.0, {h, 0, h}, {0, 1, 0}, {-h, 0, h}},
      {"along X rolled 90 deg", {4, 0, 0}, half_pi, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {"vertical up: y is global Y, z = x cross Y", {0, 0, 5}, 0.0, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
      {"vertical down", {0, 0, -5}, 0.0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      {"vertical up rolled 90 deg", {0, 0, 5}, half_pi, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},
  };
  for (const FrameCase& c : cases) {
    // The origin is off zero so that only the difference of the two ends can produce the axes.
    const Vec3 origin{1.0, -2.0, 3.0};
    const BarFrame f = local_frame(origin, {origin.x + c.d.x, origin.y + c.d.y, origin.z + c.d.z}, c.beta);
    EXPECT_NEAR(f.length, std::sqrt(c.d.x * c.d.x + c.d.y * c.d.y + c.d.z * c.d.z), 1e-12) << c.name;
    expect_vec_near(f.x, c.x, std::string(c.name) + ": x");
    expect_vec_near(f.y, c.y, std::string(c.name) + ": y");
    expect_vec_near(f.z, c.z, std::string(c.name) + ": z");
  }
}

TEST(LocalFrame, RightHandedOrthonormalForArbitraryBars) {
  const Vec3 ends[] = {{1, 2, 3}, {-0.3, 0.7, -5}, {1e-3, 0, 10}, {2, -2, 0.1}};
  const double betas[] = {0.0, 0.3, -2.0, 3.0};
  for (const Vec3& e : ends) {
    for (double beta : betas) {
      const BarFrame f = local_frame({0.5, 0.5, 0.5}, {0.5 + e.x, 0.5 + e.y, 0.5 + e.z}, beta);
      const brq_elements::Mat3 r = f.rotation();
      // z0 = Z − (x·Z)·x loses digits for steep bars (1 − x_z² cancels): ~1e-12 here.
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          double dot = 0.0;
          for (int k = 0; k < 3; ++k) dot += r[3 * i + k] * r[3 * j + k];
          // The tolerance is looser than in the typical cases because of the cancellation noted
          // above.
          EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-10);
        }
      }
      // x × y = z
      EXPECT_NEAR(f.x[1] * f.y[2] - f.x[2] * f.y[1], f.z[0], 1e-10);
      EXPECT_NEAR(f.x[2] * f.y[0] - f.x[0] * f.y[2], f.z[1], 1e-10);
      EXPECT_NEAR(f.x[0] * f.y[1] - f.x[1] * f.y[0], f.z[2], 1e-10);
    }
  }
}

// The vertical fallback is decided on |z0| (the horizontal part of x), not on an angle: a bar
// leaning 1e-8 towards Y still takes its y from the general rule, one leaning 1e-10 does not.
// (The general rule's vertical component of z is lost to cancellation at this lean.)
TEST(LocalFrame, VerticalFallbackThresholdIsOnTheHorizontalProjection) {
  // Here length rounds to 1 and x[2] to 1, so z0 = (0, −1e−8, 0). Its norm 1e−8 is above the 1e−9
  // limit, so the general rule applies and gives y = (−1,0,0).
  const BarFrame general = local_frame({0, 0, 0}, {0, 1e-8, 1}, 0.0);
  expect_vec_near(general.y, {-1, 0, 0}, "general rule y");
  expect_vec_near(general.z, {0, -1, 1e-8}, "general rule z", 1e-7);

  // The horizontal projection 1e−10 is under 1e−9, so y is taken as global Y.
  const BarFrame fallback = local_frame({0, 0, 0}, {0, 1e-10, 1}, 0.0);
  expect_vec_near(fallback.y, {0, 1, 0}, "fallback y");
  expect_vec_near(fallback.z, {-1, 0, 0}, "fallback z");
}

TEST(LocalFrame, CoincidentNodesAreRejected) {
  struct Case {
    Vec3 a, b;
    bool rejected;
  };
  // The check rejects length ≤ 2.220446049250313e−16, so a length equal to it is rejected, while
  // 1e−15 passes.
  const Case cases[] = {
      {{1, 1, 1}, {1, 1, 1}, true},
      {{0, 0, 0}, {1e-17, 0, 0}, true},
      {{0, 0, 0}, {2.220446049250313e-16, 0, 0}, true},  // exactly the limit
      {{0, 0, 0}, {1e-15, 0, 0}, false},
  };
  for (const Case& c : cases) {
    if (c.rejected) {
      // A try block rather than EXPECT_THROW, so that both the message and the kind of the error
      // can be checked.
      try {
        local_frame(c.a, c.b, 0.0);
        ADD_FAILURE() << "expected a zero-length error for b.x = " << c.b.x;
      } catch (const ElemError& e) {
        EXPECT_STREQ(e.what(), "bar has zero length");
        EXPECT_EQ(e.kind(), ElemError::Kind::ZeroLength);
      }
    } else {
      EXPECT_NO_THROW(local_frame(c.a, c.b, 0.0));
    }
  }
}

}  // namespace
