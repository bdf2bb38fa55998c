// Heat crosses the seams between the ear-clipped pieces of a non-convex section.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "brq_fire/thermal/thermal_solver.hpp"
#include "mesh_fixtures.hpp"
#include "thermal_fixtures.hpp"

namespace brq_fire::thermal {
namespace {

using brq_fiber::mesh::FiberMesh;
using testing::kConcrete;

// L held at -100 °C on its bottom face: the uptake of a semi-infinite solid of width W = 0.4,
// ΔT·2·sqrt(a t/π)·W, as long as the cells of every piece take part.
TEST(SeamConduction, BottomWallUptakeOfAnL) {
  const std::vector<brq_fiber::mesh::Point> l{{0, 0}, {0.4, 0}, {0.4, 0.2}, {0.2, 0.2}, {0.2, 0.4}, {0, 0.4}};
  const FiberMesh m = FiberMesh::build_section(l, 0.01, 0.0);
  std::vector<EdgeBc> bcs(l.size(), Adiabatic{});
  bcs[0] = Wall{-100.0, 0.0};
  std::vector<double> t(m.germs.size(), 0.0);
  ThermalSolver::create(m, kConcrete, bcs).step(t, 3600.0);
  const double uptake = testing::heat_content(m, t);
  const double one_d = -100.0 * 2.0 * std::sqrt(testing::kDiffusivity * 3600.0 / std::numbers::pi) * 0.4;
  EXPECT_NEAR(uptake / one_d, 1.0, 0.01);
  // Cells cut by a diagonal seam keep their grid germs, which sit off their centroids: a few
  // degrees of local error there (without the seam facets, tens of degrees).
  double worst = 0.0;
  for (std::size_t c = 0; c < t.size(); ++c) {
    if (m.germs[c][1] < 0.15) {
      worst = std::max(worst, std::abs(t[c] - testing::wall_solution(-100.0, m.germs[c][1], 3600.0)));
    }
  }
  EXPECT_LT(worst, 5.0);
}

// The inverted T heated from below: every cell warms, the web included.
TEST(SeamConduction, EveryCellOfAnInvertedTWarms) {
  const FiberMesh m = FiberMesh::build_section(brq_fiber::testing::kInvertedT, 0.01, 0.0);
  ASSERT_EQ(m.germs.size(), 1220u);
  std::vector<EdgeBc> bcs(m.polygon.size(), Adiabatic{});
  bcs[0] = Gas{900.0, 25.0, 0.7, 0.0};
  std::vector<double> t(m.germs.size(), 20.0);
  ThermalSolver::create(m, kConcrete, bcs).step(t, 3600.0);
  std::size_t unchanged = 0;
  for (double v : t) unchanged += v == 20.0;
  EXPECT_EQ(unchanged, 0u);
}

}  // namespace
}  // namespace brq_fire::thermal
