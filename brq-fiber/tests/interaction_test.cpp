// Interaction points and moment-curvature traces against the elastic-plastic rectangle, symmetry,
// and the failures of the radial search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "brq_fiber/engine/interaction.hpp"
#include "expect_failures.hpp"
#include "section_fixtures.hpp"

namespace brq_fiber::engine {
namespace {

using ambient::AmbientLaw;
using testing::rectangle;
constexpr double kPi = std::numbers::pi;

// Steel rectangle b = 0.3 (along y) by h = 0.5 (along z).
constexpr double kB = 0.3, kH = 0.5, kE = 210e9, kFy = 355e6, kEpsU = 0.01;
constexpr int kNz = 200;
const std::vector<AmbientLaw> kSteel{ambient::Bilinear{kE, kFy, kEpsU}};
const std::vector<Fiber> kSection = rectangle(kB, kH, 2, kNz);

// Elastic core of half-depth y_e = eps_y/kappa, fully plastic outside it.
double elastic_plastic_moment(double kappa) {
  const double ye = std::min(kFy / kE / kappa, kH / 2);
  return kFy * kB * (kH * kH / 4 - ye * ye / 3);
}

TEST(Interaction, SteelRectangleBentAlongZ) {
  const std::vector<double> alphas{kPi / 2};
  const std::vector<InteractionPoint> points = interaction_curve(kSection, kSteel, alphas, AxialOptions{}, 0.0);
  ASSERT_EQ(points.size(), 1u);
  const InteractionPoint& p = points[0];
  const double z_outer = kH / 2 - kH / (2 * kNz);
  EXPECT_EQ(p.alpha, kPi / 2);
  EXPECT_NEAR(p.kappa, kEpsU / z_outer, 1e-9 * kEpsU / z_outer);
  EXPECT_NEAR(p.solution.my, elastic_plastic_moment(p.kappa), 0.002 * elastic_plastic_moment(p.kappa));
  EXPECT_NEAR(p.solution.n, 0.0, 1e-6 * kFy * kB * kH);
  EXPECT_NEAR(p.solution.mz, 0.0, 1e-9 * p.solution.my);
  EXPECT_EQ(p.solution.theta_y, p.kappa * std::sin(kPi / 2));
}

TEST(Interaction, MomentCurvatureShape) {
  const double kappa_y = kFy / kE / (kH / 2);
  const double inertia = kB * kH * kH * kH / 12 * (1 - 1.0 / (kNz * kNz));
  const std::vector<std::pair<double, double>> pairs{
      {0.5 * kappa_y, 0.0}, {2 * kappa_y, 0.0}, {4 * kappa_y, 0.0}, {10.0, 0.0}};
  const std::vector<AxialSolution> trace = m_kappa(kSection, kSteel, pairs, AxialOptions{}, 0.0);
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_NEAR(trace[0].my, kE * inertia * 0.5 * kappa_y, 1e-9 * kE * inertia * kappa_y);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_NEAR(trace[i].my, elastic_plastic_moment(pairs[i].first), 0.002 * trace[i].my) << i;
  }
  // Every fibre yielded: the plastic moment fy*b*h^2/4 of the mesh, exact for midpoint fibres.
  EXPECT_NEAR(trace[3].my, kFy * kB * kH * kH / 4, 1e-9 * kFy * kB * kH * kH / 4);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(trace[i].theta_y, pairs[i].first);
    EXPECT_EQ(trace[i].theta_z, pairs[i].second);
  }
  const std::vector<std::pair<double, double>> zero{{0.0, 0.0}};
  const AxialSolution at_zero = m_kappa(kSection, kSteel, zero, AxialOptions{}, -1e6)[0];
  EXPECT_NEAR(at_zero.eps0, -1e6 / (kE * kB * kH), 1e-15);
}

TEST(Interaction, DoublySymmetricSection) {
  const std::vector<Fiber> fibers = rectangle(kB, kH, 10, 16);
  const std::vector<double> alphas{0.0, kPi / 2, 0.3, 0.3 + kPi};
  const std::vector<InteractionPoint> p = interaction_curve(fibers, kSteel, alphas, AxialOptions{}, 0.0);
  ASSERT_EQ(p.size(), 4u);
  const double m = kFy * kB * kH * kH / 4;
  EXPECT_GT(std::abs(p[0].solution.mz), 0.1 * m);
  EXPECT_NEAR(p[0].solution.my, 0.0, 1e-9 * m);
  EXPECT_NEAR(p[1].solution.mz, 0.0, 1e-9 * m);
  EXPECT_GT(std::abs(p[1].solution.my), 0.1 * m);
  EXPECT_NEAR(p[2].kappa, p[3].kappa, 1e-12 * p[2].kappa);
  EXPECT_NEAR(p[2].solution.mz, -p[3].solution.mz, 1e-9 * m);
  EXPECT_NEAR(p[2].solution.my, -p[3].solution.my, 1e-9 * m);
}

// Under compression the concrete point keeps its most compressed fibre within eps_cu2 and carries
// the axial force asked for.
TEST(Interaction, ConcretePointIsAdmissible) {
  const std::vector<AmbientLaw> concrete{ambient::ParabolaRectangle{20e6, 0.002, 0.0035, 2.0}};
  const std::vector<Fiber> fibers = rectangle(0.4, 0.6, 40, 4);
  const std::vector<double> alphas{0.0};
  const InteractionPoint p = interaction_curve(fibers, concrete, alphas, AxialOptions{}, -0.4 * 20e6 * 0.24)[0];
  double lowest = 0.0;
  for (const Fiber& f : fibers) {
    lowest = std::min(lowest, p.solution.eps0 + p.solution.theta_z * f.y + p.solution.theta_y * f.z);
  }
  EXPECT_GE(lowest, -0.0035);
  EXPECT_NEAR(lowest, -0.0035, 1e-12);
  EXPECT_NEAR(p.solution.n, -0.4 * 20e6 * 0.24, 1e-6 * 20e6 * 0.24);
}

// A reinforced rectangle of coarse fibres: past the ultimate curvature the crushed top fibres carry
// nothing, so N(eps0) also meets the target on planes outside the bounds. The point must still be
// the largest admissible curvature, with one strain limit reached.
constexpr double kEpsCu2 = 0.0035, kEpsUd = 0.045;
const std::vector<AmbientLaw> kReinforced{ambient::ParabolaRectangle{20e6, 0.002, kEpsCu2, 2.0},
                                          ambient::Bilinear{200e9, 434.8e6, kEpsUd}};
const double kTopFibre = 0.25 - 0.5 / 100;

std::vector<Fiber> reinforced_rectangle() {
  std::vector<Fiber> fibers = rectangle(0.3, 0.5, 1, 50);
  fibers.push_back({0.0, -0.2, 3.14159e-4 * 3, 1});
  return fibers;
}

TEST(Interaction, ReinforcedPointReachesAStrainLimit) {
  const std::vector<Fiber> fibers = reinforced_rectangle();
  const auto& laws = kReinforced;
  const double z_top = kTopFibre;
  const std::vector<double> alphas{-kPi / 2};
  for (const double n : {0.0, -2e5, -5e5, -1e6, -2e6}) {
    const InteractionPoint p = interaction_curve(fibers, laws, alphas, AxialOptions{}, n)[0];
    const double top = p.solution.eps0 + p.solution.theta_y * z_top;
    const double bar = p.solution.eps0 + p.solution.theta_y * -0.2;
    EXPECT_GE(top, -kEpsCu2) << n;
    EXPECT_LE(bar, kEpsUd) << n;
    EXPECT_TRUE(std::abs(top + kEpsCu2) < 1e-12 || std::abs(bar - kEpsUd) < 1e-12) << n << " " << top << " " << bar;
    EXPECT_NEAR(p.solution.n, n, 1e-6 * 20e6 * 0.15) << n;
  }
}

// Below the ultimate curvature the trace stays on planes whose fibres are all within their bounds,
// with the moment rising to the ultimate one, not on a plane past the crushing of the top fibres.
TEST(Interaction, MomentCurvatureStaysIntactUpToTheUltimateCurvature) {
  const std::vector<Fiber> fibers = reinforced_rectangle();
  const std::vector<double> alphas{-kPi / 2};
  const InteractionPoint ultimate = interaction_curve(fibers, kReinforced, alphas, AxialOptions{}, 0.0)[0];
  // The top fibre reaches eps_cu2 with N = 0 at kappa = 0.0447146 (a root of the resultants alone).
  EXPECT_NEAR(ultimate.kappa, 0.0447146, 1e-6);
  std::vector<std::pair<double, double>> pairs;
  for (const double kappa : {0.036, 0.040, 0.042, 0.044}) pairs.push_back({-kappa, 0.0});
  pairs.push_back({-ultimate.kappa, 0.0});
  const std::vector<AxialSolution> trace = m_kappa(fibers, kReinforced, pairs, AxialOptions{}, 0.0);
  double previous = 0.0;
  for (const AxialSolution& s : trace) {
    EXPECT_GE(s.eps0 + s.theta_y * kTopFibre, -kEpsCu2) << s.theta_y;
    EXPECT_LT(s.my, previous) << s.theta_y;
    previous = s.my;
  }
  EXPECT_NEAR(trace.back().my, ultimate.solution.my, 1e-9 * std::abs(ultimate.solution.my));
}

TEST(Interaction, FailuresAndTheirTexts) {
  const std::vector<AmbientLaw> unbounded{ambient::Bilinear{kE, kFy, std::nullopt}};
  const std::vector<AmbientLaw> concrete{ambient::ParabolaRectangle{20e6, 0.002, 0.0035, 2.0}};
  const std::vector<Fiber> on_z_axis{{0.0, -0.1, 1e-3, 0}, {0.0, 0.1, 1e-3, 0}};
  const std::vector<Fiber> none;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> one_alpha{0.0}, with_nan{0.0, nan};
  const std::vector<std::pair<double, double>> third_fails{{0.0, 0.0}, {0.0, 1e-3}, {0.0, 1e6}};
  testing::expect_failures<FiberEngineError>({
      {"interaction capacity needs at least one fiber with a strain-limited law",
       [&] { interaction_curve(kSection, unbounded, one_alpha, AxialOptions{}, 0.0); }},
      {"strain plane unreachable: interaction at kappa = 0 failed after 0 iterations",
       [&] { interaction_curve(kSection, kSteel, one_alpha, AxialOptions{}, -2 * kFy * kB * kH); }},
      {"alpha must be finite", [&] { interaction_curve(kSection, kSteel, with_nan, AxialOptions{}, 0.0); }},
      {"n_target must be finite", [&] { interaction_curve(kSection, kSteel, one_alpha, AxialOptions{}, nan); }},
      {"bad engine options: max_iterations must be >= 1",
       [&] { interaction_curve(kSection, kSteel, one_alpha, AxialOptions{0, 1e-6, 1.0}, 0.0); }},
      {"fiber engine needs at least one fiber", [&] { interaction_curve(none, kSteel, one_alpha, AxialOptions{}, 0.0); }},
      // Every fibre on the line y*cos(alpha) + z*sin(alpha) = 0: no curvature ever strains them.
      {"strain plane unreachable: interaction upper bound failed after 101 iterations",
       [&] { interaction_curve(on_z_axis, kSteel, one_alpha, AxialOptions{}, 0.0); }},
      {"strain plane unreachable: axial bracket failed after 20 iterations",
       [&] { m_kappa(rectangle(0.3, 0.5, 4, 4), concrete, third_fails, AxialOptions{}, -1.0); }},
  });
  EXPECT_TRUE(m_kappa(none, kSteel, {}, AxialOptions{}, nan).empty());
}

}  // namespace
}  // namespace brq_fiber::engine
