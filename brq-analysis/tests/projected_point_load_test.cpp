// A point force given in the projected frame keeps its full magnitude: the support reaction,
// the end forces and the force diagram along the bar all see the same force.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "brq_analysis/static/static_pipeline.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;

TEST(ProjectedPointLoad, KeepsItsMagnitudeAtTheSupportAndAlongTheBar) {
  constexpr double kP = 12.0, kAt = 0.4, kLength = 5.0;
  const double angle = std::numbers::pi / 6;  // bar rising at 30 degrees in the x-z plane
  for (const LoadFrame frame : {LoadFrame::Global, LoadFrame::Projected}) {
    SCOPED_TRACE(static_cast<int>(frame));
    Builder b;
    const Id n1 = b.node(0.0);
    const Id n2 = b.node(kLength * std::cos(angle), 0.0, kLength * std::sin(angle));
    b.bar(n1, n2);
    b.support(n1, kFixed);
    b.load_case({load::BarConcentrated{1, frame, kAt, F3{0.0, 0.0, -kP}}});
    const auto r = brq_analysis::solve_static(b.model);
    EXPECT_NEAR(r.reaction(0, n1, 2).value(), kP, 1e-9);
    const auto& bar = r.cases[0].bar_forces[0];
    // The axial share of the vertical force, compression between the support and the load.
    const double axial = -kP * std::sin(angle);
    for (const double xi : {0.0, 0.2, kAt - 1e-9}) EXPECT_NEAR(bar.force_at(0, xi), axial, 1e-9) << xi;
    for (const double xi : {kAt + 1e-9, 0.7, 1.0}) EXPECT_NEAR(bar.force_at(0, xi), 0.0, 1e-9) << xi;
  }
}

}  // namespace
