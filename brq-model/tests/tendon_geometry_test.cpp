/*
 * Checks the two tendon geometry models. CableTrace is a polyline of 3D points carrying a force on
 * one bar. At each interior vertex the change of direction times the force gives a deviation
 * force, and equivalent_loads turns these into concentrated local loads placed at each vertex's
 * relative abscissa on the bar. PassageProfile fits parabolas through passage points with a
 * continuous slope and a slope limit, then gives the eccentricity e, its slope and the accumulated
 * deviation alpha.
 */
#include "brq_model/prestress/cable_trace.hpp"
#include "brq_model/prestress/passage_profile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace brq_model;
using namespace brq_model::prestress;

// std::get throws if the load holds another alternative, so the test fails instead of reading the
// wrong type.
const load::BarConcentrated& as_concentrated(const Load& l) { return std::get<load::BarConcentrated>(l); }

void expect_f3(const F3& a, const F3& b, double tol) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

TEST(CableTrace, DeviationForcesAtInteriorVertices) {
  // A draped tendon: down 0.3 over 5 m, flat, back up.
  const CableTrace trace{7, {{0, 0, 0}, {5, 0, -0.3}, {10, 0, -0.3}, {15, 0, 0}}, 1000.0};
  const auto forces = trace.deviation_forces();
  ASSERT_EQ(forces.size(), 2u);
  const double len = std::hypot(5.0, 0.3);
  expect_f3(forces[0].position, {5, 0, -0.3}, 0);
  // The force is F times the outgoing minus the incoming unit direction. At (5, 0, −0.3) the
  // incoming direction is (5, 0, −0.3)/len and the outgoing one is (1, 0, 0), giving (1 − 5/len,
  // 0, 0.3/len). The second vertex mirrors this in x, with the same upward z.
  expect_f3(forces[0].force, {1000.0 * (1 - 5 / len), 0, 1000.0 * 0.3 / len}, 1e-9);
  expect_f3(forces[1].force, {1000.0 * (5 / len - 1), 0, 1000.0 * 0.3 / len}, 1e-9);
}

TEST(CableTrace, DegenerateTracesGiveNoOrZeroForces) {
  // Two points have no interior vertex, so there is no force and no load; an empty trace gives no
  // load either.
  EXPECT_TRUE((CableTrace{1, {{0, 0, 0}, {10, 0, 0}}, 500.0}.deviation_forces().empty()));
  EXPECT_TRUE((CableTrace{1, {{0, 0, 0}, {10, 0, 0}}, 500.0}.equivalent_loads(10.0).empty()));
  EXPECT_TRUE((CableTrace{1, {}, 500.0}.equivalent_loads(10.0).empty()));
  for (const auto& f : CableTrace{1, {{0, 0, 0}, {4, 0, 0}, {10, 0, 0}}, 500.0}.deviation_forces()) {
    expect_f3(f.force, {0, 0, 0}, 1e-12);  // straight
  }
  // The middle vertex has zero-length segments on both sides.
  const auto forces = CableTrace{1, {{0, 0, 0}, {3, 0, 1}, {3, 0, 1}, {3, 0, 1}, {6, 0, 0}}, 500.0}.deviation_forces();
  ASSERT_EQ(forces.size(), 3u);
  expect_f3(forces[1].force, {0, 0, 0}, 0);
}

TEST(CableTrace, EquivalentLoadsSitAtTheVertexAbscissae) {
  const CableTrace trace{4, {{0, 0, 0}, {3, 0, -0.2}, {12, 0, 0.1}, {15, 0, 0}}, 800.0};
  // A bar length of zero or less gives no loads at all.
  EXPECT_TRUE(trace.equivalent_loads(0.0).empty());
  EXPECT_TRUE(trace.equivalent_loads(-1.0).empty());
  const auto loads = trace.equivalent_loads(10.0);
  ASSERT_EQ(loads.size(), 2u);
  const auto forces = trace.deviation_forces();
  const auto& first = as_concentrated(loads[0]);
  EXPECT_EQ(first.bar, 4);
  EXPECT_EQ(first.frame, LoadFrame::Local);
  // The vertex at x = 3 on a 10 m bar sits at 3/10 = 0.3, and its force is the deviation force
  // unchanged.
  EXPECT_DOUBLE_EQ(first.at, 0.3);
  EXPECT_EQ(first.force, forces[0].force);
  EXPECT_EQ(as_concentrated(loads[1]).at, 1.0);  // beyond the bar end: clamped
}

// A trace that starts inside the bar keeps its vertices at their own abscissae: shifting the
// first point must not move the loads.
TEST(CableTrace, TraceStartingInsideTheBarKeepsTrueAbscissae) {
  const CableTrace from_origin{2, {{0, 0, 0}, {2, 0, 0}, {5, 0, -0.25}, {8, 0, 0}}, 600.0};
  const CableTrace from_inside{2, {{2, 0, 0}, {5, 0, -0.25}, {8, 0, 0}}, 600.0};
  const auto a = from_origin.equivalent_loads(10.0);
  const auto b = from_inside.equivalent_loads(10.0);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 1u);
  // The abscissa is x divided by the bar length, not a distance from the first point. So the
  // vertex at x = 5 lands at 0.5 in both traces, and the two loads are equal field for field.
  EXPECT_DOUBLE_EQ(as_concentrated(b[0]).at, 0.5);
  EXPECT_EQ(as_concentrated(a[1]), as_concentrated(b[0]));
  // Points before the origin are clamped to it.
  const auto c = CableTrace{2, {{-3, 0, 0}, {-1, 0, 0.1}, {4, 0, 0}}, 600.0}.equivalent_loads(10.0);
  // The first interior vertex, at x = −1, lies before the bar and is placed at 0.
  EXPECT_EQ(as_concentrated(c[0]).at, 0.0);
}

// Segment coefficients act on the absolute abscissa, as the checks at x = 10 and 16 show.
double slope_at(const PassageSegment& s, double x) { return 2 * s.a * x + s.b; }
double value_at(const PassageSegment& s, double x) { return s.a * x * x + s.b * x + s.c; }

TEST(PassageProfile, ParabolasThroughThePointsWithContinuousSlope) {
  const std::vector<std::array<double, 2>> three = {{0, 0}, {5, -0.4}, {10, 0}};
  const PassageProfile one = PassageProfile::piecewise(three);
  ASSERT_EQ(one.segments.size(), 1u);
  EXPECT_EQ(one.segments[0].x0, 0);
  EXPECT_EQ(one.segments[0].x1, 10);
  // Three points give a single parabola through all three.
  for (const auto& [x, e] : three) EXPECT_NEAR(value_at(one.segments[0], x), e, 1e-12);

  const std::vector<std::array<double, 2>> four = {{0, 0.1}, {4, -0.3}, {10, -0.2}, {16, 0.2}};
  const PassageProfile two = PassageProfile::piecewise(four);
  ASSERT_EQ(two.segments.size(), 2u);
  const auto& s0 = two.segments[0];
  const auto& s1 = two.segments[1];
  EXPECT_EQ(s1.x0, 10);
  EXPECT_EQ(s1.x1, 16);
  // With four points the first parabola passes through the first three. The second runs from 10 to
  // 16 through the last two, starting with the first one's slope at x = 10.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(value_at(s0, four[i][0]), four[i][1], 1e-12);
  EXPECT_NEAR(value_at(s1, 10), -0.2, 1e-12);
  EXPECT_NEAR(value_at(s1, 16), 0.2, 1e-12);
  EXPECT_NEAR(slope_at(s0, 10), slope_at(s1, 10), 1e-12);
}

TEST(PassageProfile, Refusals) {
  struct Case {
    std::vector<std::array<double, 2>> points;
    PassageProfileError::Kind kind;
    const char* message;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN abscissa fails the increasing check, and a NaN ordinate gives a NaN slope, which is
  // refused as too steep.
  const Case cases[] = {
      {{{0, 0}, {1, 0}}, PassageProfileError::Kind::TooFewPoints,
       "a passage-point profile needs at least 3 points (a parabola)"},
      {{{0, 0}, {2, 0}, {2, 1}}, PassageProfileError::Kind::NotIncreasing,
       "passage-point abscissae must be strictly increasing along the bar"},
      {{{0, 0}, {nan, 0}, {2, 1}}, PassageProfileError::Kind::NotIncreasing,
       "passage-point abscissae must be strictly increasing along the bar"},
      // Straight line of slope 0.41 (a = 0 exactly: the three points are collinear).
      {{{0, 0}, {1, 0.41}, {2, 0.82}}, PassageProfileError::Kind::TooSteep,
       "passage-point profile slope |e'| = 0.41 exceeds the small-slope limit (0.4); use a full "
       "curvilinear CableTrace for a steep duct"},
      {{{0, 0}, {1, nan}, {2, 0}}, PassageProfileError::Kind::TooSteep,
       "passage-point profile slope |e'| = NaN exceeds the small-slope limit (0.4); use a full "
       "curvilinear CableTrace for a steep duct"},
  };
  for (const Case& c : cases) {
    try {
      (void)PassageProfile::piecewise(c.points);
      ADD_FAILURE() << "no refusal for " << c.message;
    } catch (const PassageProfileError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The limit itself passes: e = 0.02 x^2 on [0, 10] has slope 0.4 at x = 10.
  EXPECT_NO_THROW(PassageProfile::piecewise({{0, 0}, {5, 0.5}, {10, 2}}));
}

TEST(PassageProfile, SteepSlopeOfALaterSegmentIsReportedWithItsValue) {
  // First parabola flat; the second must climb 3 m over 5 m from a zero slope: slope 1.2 at its end.
  try {
    (void)PassageProfile::piecewise({{0, 0}, {5, 0}, {10, 0}, {15, 3}});
    FAIL() << "no refusal";
  } catch (const PassageProfileError& e) {
    EXPECT_EQ(e.kind(), PassageProfileError::Kind::TooSteep);
    EXPECT_NEAR(e.slope(), 1.2, 1e-12);
  }
}

TEST(PassageProfile, EvaluatesAlongTheSegments) {
  const PassageProfile p = PassageProfile::piecewise({{{0.0, 0.0}, {5.0, -0.3}, {10.0, 0.0}, {14.0, 0.2}}});
  // The first parabola through (0, 0), (5, −0.3) and (10, 0) is 0.012·x·(x − 10), whose slope at 0
  // is −10·0.012 = −0.12.
  EXPECT_NEAR(p.e(5.0), -0.3, 1e-15);
  EXPECT_NEAR(p.slope(0.0), -0.12, 1e-15);
  // Outside the points, segment_at returns the end segment, so e and slope extrapolate it.
  EXPECT_EQ(&p.segment_at(-1.0), &p.segments.front());
  EXPECT_EQ(&p.segment_at(99.0), &p.segments.back());
  // The deviation adds the whole slope change of every segment passed.
  const double first = std::abs(p.slope(10.0) - p.slope(0.0));
  EXPECT_NEAR(p.alpha(10.0), first, 1e-15);
  EXPECT_NEAR(p.alpha(14.0), first + std::abs(2.0 * p.segments[1].a * 4.0), 1e-15);
  // Past the last point alpha stops growing. Before the first point it counts the slope change
  // from x = 0 back to −2.
  EXPECT_EQ(p.alpha(20.0), p.alpha(14.0));
  EXPECT_NEAR(p.alpha(-2.0), std::abs(2.0 * p.segments[0].a * -2.0), 1e-15);
}

TEST(CableTrace, TotalDeviationIsTheEndDirectionChange) {
  CableTrace trace;
  trace.force = 10.0;
  trace.points = {{0.0, 0.0, 0.0}, {3.0, 4.0, 0.0}, {6.0, 0.0, 0.0}};
  // The incoming direction (0.6, 0.8, 0) and the end direction (0.6, −0.8, 0) differ by (0, −1.6,
  // 0). Times the force 10 this gives (0, −16, 0), which must also equal the sum of the deviation
  // forces.
  expect_f3(trace.total_deviation(), {0.0, -16.0, 0.0}, 1e-14);
  F3 sum{};
  for (const DeviationForce& f : trace.deviation_forces()) {
    for (int i = 0; i < 3; ++i) sum[i] += f.force[i];
  }
  expect_f3(trace.total_deviation(), sum, 1e-14);
  trace.points.resize(1);
  // A single point has no direction, so the total must be exactly zero.
  expect_f3(trace.total_deviation(), {0.0, 0.0, 0.0}, 0.0);
}

}  // namespace
