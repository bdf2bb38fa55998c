// Mean-velocity profiles, turbulence intensity, velocity pressure and the wind frame against hand values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brq_analysis/wind/wind_field.hpp"

namespace {

using namespace brq_analysis::wind;

// Builds an EN 1991 field in which the profile and the turbulence law share z0 and z_min, so
// velocity and intensity are both held constant below the same height. Wind blows along +x and rho
// is 1.25.
WindField en_field(double z0, double z_min) {
  WindField f;
  f.profile.law = WindProfile::En1991{26.0, z0, 0.05, 1.0, z_min};
  f.turbulence = Turbulence{Turbulence::En1991{1.0, 1.0, z0, z_min}};
  f.direction = {1.0, 0.0, 0.0};
  f.rho = 1.25;
  return f;
}

// Each case checks velocity, intensity and peak pressure. The first traces as q_p =
// 0.5·1.25·26.174²·(1 + 7·0.18874) ≈ 993.8 Pa, with I_v = 1/ln(10/0.05).
TEST(WindFieldTest, En1991ProfileTurbulenceAndPeakPressure) {
  struct Case {
    double z0, z_min, z, u, iv, q_p;
  };
  // Terrain categories II and III, v_b = 26 m/s, c_o = 1, k_I = 1.
  const Case cases[] = {{0.05, 2.0, 10.0, 26.174, 0.18874, 993.84},
                        {0.05, 2.0, 50.0, 34.124, 1.0 / std::log(1000.0), 1465.30},
                        {0.3, 5.0, 10.0, 19.637, 1.0 / std::log(10.0 / 0.3), 722.13}};
  for (const Case& c : cases) {
    const WindField f = en_field(c.z0, c.z_min);
    ASSERT_NO_THROW(WindField::validate(f));
    EXPECT_NEAR(*WindField::mean_velocity(f, c.z), c.u, 5e-4) << c.z;
    EXPECT_NEAR(*Turbulence::intensity(*f.turbulence, c.z), c.iv, 5e-6) << c.z;
    EXPECT_NEAR(*WindField::velocity_pressure(f, c.z), c.q_p, 5e-3) << c.z;
  }
  // Exposure factor c_e = q_p / q_b at 10 m in category II.
  const WindField ii = en_field(0.05, 2.0);
  // Dividing by q_b = 0.5·1.25·26² = 422.5 Pa gives 993.84 / 422.5 ≈ 2.352.
  EXPECT_NEAR(*WindField::velocity_pressure(ii, 10.0) / (0.5 * 1.25 * 26.0 * 26.0), 2.352, 5e-4);
  // Constant below z_min, also at negative and NaN heights.
  const double at_min = *WindField::mean_velocity(ii, 2.0);
  // Heights below z_min, including 0, negative heights and NaN, return exactly the value at z_min,
  // so the test uses EXPECT_EQ rather than a tolerance.
  for (double z : {1.0, 0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(*WindField::mean_velocity(ii, z), at_min) << z;
    EXPECT_EQ(*WindField::velocity_pressure(ii, z), *WindField::velocity_pressure(ii, 2.0)) << z;
  }
  // The EN law holds every height at z_min or above, so it has no lower limit and reports minus
  // infinity.
  EXPECT_EQ(WindProfile::lowest_height(ii.profile), -std::numeric_limits<double>::infinity());
}

TEST(WindFieldTest, LogAndPowerLawsAndWhereTheyAreAbsent) {
  const WindProfile log{WindProfile::Log{2.0, 0.05, 0.4}};
  EXPECT_DOUBLE_EQ(*WindProfile::mean_velocity(log, 10.0), 5.0 * std::log(200.0));
  // At z = z0 the logarithm is zero and no velocity is returned. Heights must exceed z0, which is
  // also what lowest_height reports.
  EXPECT_FALSE(WindProfile::mean_velocity(log, 0.05));
  // One part in 1e9 above z0 gives about 5·1e-9 m/s: positive but tiny.
  const double just_above = *WindProfile::mean_velocity(log, 0.05 * (1 + 1e-9));
  EXPECT_GT(just_above, 0.0);
  EXPECT_LT(just_above, 1e-7);
  EXPECT_EQ(WindProfile::lowest_height(log), 0.05);

  const WindProfile power{WindProfile::Power{30.0, 10.0, 0.16}};
  EXPECT_DOUBLE_EQ(*WindProfile::mean_velocity(power, 40.0), 30.0 * std::pow(4.0, 0.16));
  // A zero exponent gives the same speed at every positive height, but z = 0 is still not
  // evaluable, so the lowest height is 0.
  const WindProfile flat{WindProfile::Power{30.0, 10.0, 0.0}};
  EXPECT_EQ(*WindProfile::mean_velocity(flat, 1e-6), 30.0);
  EXPECT_EQ(*WindProfile::mean_velocity(flat, 500.0), 30.0);
  EXPECT_FALSE(WindProfile::mean_velocity(flat, 0.0));
  EXPECT_EQ(WindProfile::lowest_height(flat), 0.0);
  // A value that overflows is not evaluable.
  EXPECT_FALSE(WindProfile::mean_velocity(WindProfile{WindProfile::Power{30.0, 1e-300, 2.0}}, 1e10));
}

TEST(WindFieldTest, VelocityPressureMeanPeakAndUndefinedIntensity) {
  WindField f;
  f.profile.law = WindProfile::Power{20.0, 10.0, 0.0};
  f.direction = {0.0, 0.0, 5.0};
  f.rho = 1.25;
  // With no turbulence the pressure is the mean 0.5·1.25·20² = 250 Pa. The direction's length of 5
  // does not enter it.
  EXPECT_DOUBLE_EQ(*WindField::velocity_pressure(f, 10.0), 250.0);
  f.turbulence = Turbulence{Turbulence::Constant{0.2}};
  // A constant intensity of 0.2 gives the peak factor 1 + 7·0.2 = 2.4.
  EXPECT_DOUBLE_EQ(*WindField::velocity_pressure(f, 10.0), 2.4 * 250.0);
  // An EN intensity law with c_o·ln(max(z, z_min)/z0) <= 0 has no intensity, so no peak pressure.
  f.turbulence = Turbulence{Turbulence::En1991{1.0, 1.0, 20.0, 10.0}};
  EXPECT_TRUE(WindField::mean_velocity(f, 15.0));
  EXPECT_FALSE(WindField::velocity_pressure(f, 15.0));
  const auto unit = WindField::direction_unit(f);
  ASSERT_TRUE(unit);
  EXPECT_EQ(*unit, (Vec3{0.0, 0.0, 1.0}));
  // A direction this short yields no unit vector.
  f.direction = {0.0, 0.0, 1e-13};
  EXPECT_FALSE(WindField::direction_unit(f));
}

TEST(WindFieldTest, SectionForABar) {
  WindField f;
  const AeroSection own{{{0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 0.0}}, 1.0};
  f.bar_aero[4] = own;
  // A bar that is not in bar_aero has no section while no default is set.
  EXPECT_EQ(WindField::aero_for(f, 5), nullptr);
  f.default_aero = AeroSection{{{0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0}}, 3.0};
  EXPECT_EQ(WindField::aero_for(f, 4)->b_ref, 1.0);
  // Bar 4 keeps its own section even after a default is set; every other bar takes the default.
  EXPECT_EQ(WindField::aero_for(f, 5)->b_ref, 3.0);
}

TEST(WindFieldTest, WindFrameOfABar) {
  const Vec3 ex{1, 0, 0}, oy{0, 1, 0}, oz{0, 0, 1};
  EXPECT_FALSE(wind_frame(ex, oy, oz, {1, 0, 0}));
  const auto along_y = wind_frame(ex, oy, oz, {0, 1, 0});
  ASSERT_TRUE(along_y);
  EXPECT_EQ(along_y->alpha, 0.0);
  EXPECT_EQ(along_y->yaw_factor, 1.0);
  EXPECT_EQ(along_y->drag_dir, oy);
  EXPECT_EQ(along_y->lift_dir, oz);
  EXPECT_EQ(along_y->axis, ex);
  // Wind from below at 30 degrees off the y axis, inclined 60 degrees to the bar.
  const double c = std::cos(M_PI / 3), s = std::sin(M_PI / 3);
  // cos 60° lies along the bar, and the rest splits as cos 30° and sin 30° between y and z. That
  // gives alpha = 30°, a yaw factor of sin 60°, and a lift direction equal to the axis crossed
  // with the drag direction, (0, −0.5, cos 30°).
  const auto tilted = wind_frame(ex, oy, oz, {c, s * std::cos(M_PI / 6), s * std::sin(M_PI / 6)});
  ASSERT_TRUE(tilted);
  EXPECT_NEAR(tilted->alpha, M_PI / 6, 1e-15);
  EXPECT_NEAR(tilted->yaw_factor, s, 1e-15);
  EXPECT_NEAR(tilted->lift_dir[1], -0.5, 1e-15);
  EXPECT_NEAR(tilted->lift_dir[2], std::cos(M_PI / 6), 1e-15);
}

}  // namespace
