// The energy of yielding springs along a ray: its slope, its change and its least point, checked
// against sampled slopes and a fine quadrature of them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "nonlinear/spring_ray.hpp"

namespace {

using brq_analysis::nonlinear::SpringRay;
using brq_analysis::nonlinear::SpringState;
using brq_analysis::nonlinear::SpringTerm;
constexpr double kUnboundedCap = std::numeric_limits<double>::infinity();

// Simpson's rule of the ray's slope over [0, t], on a grid far finer than its kinks.
double slope_quadrature(const SpringRay& ray, double t) {
  constexpr int n = 20000;
  const double h = t / n;
  double sum = ray.slope(0.0) + ray.slope(t);
  for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * ray.slope(i * h);
  return sum * h / 3.0;
}

struct RaySample {
  std::vector<SpringTerm> terms;
  std::vector<double> s, ds;
  SpringRay ray;
};

// Springs of every kind of bounds (no tension, caps, a tension allowance, both), displacements
// about their yields, a descent at t = 0.
RaySample sampled_ray(std::mt19937& rng, double share, double curvature) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  RaySample out;
  for (std::size_t j = 0; j < 12; ++j) {
    const double lo = j % 4 == 2 ? -0.3 : 0.0;
    const double hi = j % 2 ? 0.5 + 0.4 * unit(rng) : kUnboundedCap;
    out.terms.push_back(SpringTerm{j, j, 2.0 + unit(rng), lo, hi});
    out.s.push_back(0.3 * unit(rng));
    out.ds.push_back(unit(rng));
  }
  out.ray = SpringRay{out.terms, out.s, out.ds, -1.0, curvature, share};
  return out;
}

TEST(SpringRay, EnergyChangeIsTheIntegralOfTheSlope) {
  std::mt19937 rng(7);
  for (double share : {0.0, 1e-3, 0.5}) {
    for (int trial = 0; trial < 5; ++trial) {
      const RaySample r = sampled_ray(rng, share, 0.4);
      for (double t : {0.05, 0.7, 3.0}) {
        SCOPED_TRACE(::testing::Message() << "share " << share << " trial " << trial << " t " << t);
        const double expected = slope_quadrature(r.ray, t);
        EXPECT_NEAR(r.ray.energy_change(t), expected, 1e-9 * (1.0 + std::abs(expected)));
      }
    }
  }
}

TEST(SpringRay, MinimumIsWhereTheSlopeTurns) {
  std::mt19937 rng(11);
  for (double share : {0.0, 1e-2}) {
    for (int trial = 0; trial < 20; ++trial) {
      const RaySample r = sampled_ray(rng, share, 0.4);
      const std::optional<double> t = r.ray.minimum();
      ASSERT_TRUE(t.has_value());
      EXPECT_GT(*t, 0.0);
      EXPECT_NEAR(r.ray.slope(*t), 0.0, 1e-12 * (1.0 + std::abs(*t)));
      // The least energy along the ray, against its neighbours.
      EXPECT_LE(r.ray.energy_change(*t), r.ray.energy_change(0.999 * *t));
      EXPECT_LE(r.ray.energy_change(*t), r.ray.energy_change(1.001 * *t));
    }
  }
}

TEST(SpringRay, EnergyThatFallsWithoutEndHasNoMinimum) {
  // A lifted no-tension spring that keeps lifting and nothing else: the structure does not resist
  // (a mechanism), the loads keep doing work.
  const std::vector<SpringTerm> terms{SpringTerm{0, 0, 3.0, 0.0, kUnboundedCap}};
  const std::vector<double> s{0.2}, up{1.0}, down{-1.0};
  EXPECT_FALSE((SpringRay{terms, s, up, -1.0, 0.0, 0.0}.minimum().has_value()));
  // Pressed back down, the spring stops the motion where its reaction balances the loads' work.
  const std::optional<double> t = SpringRay{terms, s, down, -1.0, 0.0, 0.0}.minimum();
  ASSERT_TRUE(t.has_value());
  EXPECT_NEAR(*t, 0.2 + 1.0 / 3.0, 1e-14);
}

TEST(SpringRay, FirstReturnIsTheNearestHeldSpringComingBack) {
  const std::vector<SpringTerm> terms{SpringTerm{0, 0, 2.0, 0.0, kUnboundedCap}, SpringTerm{1, 1, 2.0, 0.0, 1.0},
                                      SpringTerm{2, 2, 2.0, 0.0, kUnboundedCap}, SpringTerm{3, 3, 2.0, 0.0, kUnboundedCap}};
  // Lifted and coming down (back at t = 0.5), pressed through its cap and rising (back at its
  // yield −0.5 at t = 1), in contact, lifted and rising further.
  const std::vector<double> s{0.5, -1.5, -0.1, 0.3}, ds{-1.0, 1.0, -1.0, 1.0};
  const std::vector<SpringState> states{SpringState::AtLower, SpringState::AtUpper, SpringState::Contact,
                                        SpringState::AtLower};
  const SpringRay ray{terms, s, ds, -1.0, 0.0, 0.0};
  const auto first = ray.first_return(states);
  ASSERT_TRUE(first.has_value());
  EXPECT_DOUBLE_EQ(first->first, 0.5);
  EXPECT_EQ(first->second, 0u);
  const std::vector<SpringState> rising_only{SpringState::Contact, SpringState::Contact, SpringState::Contact,
                                             SpringState::AtLower};
  EXPECT_FALSE(ray.first_return(rising_only).has_value());
}

}  // namespace
