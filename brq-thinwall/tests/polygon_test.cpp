// Solid polygon properties: exact figures (rectangle, triangle, L, square with a void), either
// orientation, and the refused boundaries.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "brq_thinwall/polygon.hpp"
#include "brq_thinwall/thinwall_error.hpp"

namespace brq_thinwall::polygon {
namespace {

using Ring = std::vector<Point>;

// Runs solid_props and returns the ThinWallError message it throws, or "no error" when it returns,
// so a boundary that is wrongly accepted fails as a text mismatch; exceptions of any other type
// propagate out of the test.
std::string error_of(const Polygon& p) {
  try {
    p.solid_props();
  } catch (const ThinWallError& e) {
    return e.what();
  }
  return "no error";
}

// Axis-aligned square of the given side centred at (cy, cz), corners listed counter-clockwise in
// the y-z plane: square(0, 0, 2) gives (-1,-1), (1,-1), (1,1), (-1,1).
Ring square(double cy, double cz, double side) {
  const double s = side / 2;
  return {{cy - s, cz - s}, {cy + s, cz - s}, {cy + s, cz + s}, {cy - s, cz + s}};
}
// The same ring in reverse order: the same figure with the opposite orientation.
Ring reversed(Ring r) { return {r.rbegin(), r.rend()}; }

TEST(Polygon, UnitSquareEitherWay) {
  const Ring unit{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Both orientations must give the same positive area and moments, bit for bit where EXPECT_EQ is
  // used.
  for (const Ring& r : {unit, reversed(unit)}) {
    const PolygonProps p = Polygon{r, {}}.solid_props();
    EXPECT_EQ(p.area, 1.0);
    EXPECT_EQ(p.centroid.y, 0.5);
    EXPECT_EQ(p.centroid.z, 0.5);
    EXPECT_DOUBLE_EQ(p.iy, 1.0 / 12);
    EXPECT_DOUBLE_EQ(p.iz, 1.0 / 12);
    EXPECT_EQ(p.iyz, 0.0);
    // With iy equal to iz and iyz zero, every direction is principal; the angle expected for this
    // case is 0.
    EXPECT_EQ(p.principal.angle, 0.0);
    EXPECT_DOUBLE_EQ(p.principal.i1, 1.0 / 12);
    EXPECT_DOUBLE_EQ(p.principal.i2, 1.0 / 12);
  }
}

TEST(Polygon, ExactFigures) {
  struct Case {
    const char* what;
    Polygon polygon;
    double area, yc, zc, iy, iz, iyz;
  } cases[] = {
      {"rectangle 0.3 x 0.5 with collinear side points", {{{0, 0}, {0.15, 0}, {0.3, 0}, {0.3, 0.5}, {0, 0.5}}, {}},
       0.15, 0.15, 0.25, 0.3 * 0.125 / 12, 0.5 * 0.027 / 12, 0.0},
      // right triangle, legs 3 (y) and 6 (z): I about centroid b*h^3/36, product -b^2*h^2/72
      {"triangle", {{{0, 0}, {3, 0}, {0, 6}}, {}}, 9.0, 1.0, 2.0, 3.0 * 216 / 36, 6.0 * 27 / 36, -9.0 * 36 / 72},
      // L: 4 x 1 foot and 1 x 3 leg; moments about the origin by parts, then shifted
      {"L", {{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}, {}}, 7.0, 9.5 / 7, 9.5 / 7,
       4.0 / 3 + 21.0 - 90.25 / 7, 4.0 / 3 + 21.0 - 90.25 / 7, 7.75 - 90.25 / 7},
      {"square with a void", {square(0, 0, 2), {square(0, 0, 1)}}, 3.0, 0.0, 0.0, 1.25, 1.25, 0.0},
      {"square with a clockwise void", {square(0, 0, 2), {reversed(square(0, 0, 1))}}, 3.0, 0.0, 0.0, 1.25, 1.25, 0.0},
      // A repeated vertex is a zero-length edge, not a crossing: a closed ring and a doubled corner.
      {"square with a closing vertex and a doubled void corner",
       {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}}, {{{-0.5, -0.5}, {0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}}},
       3.0, 0.0, 0.0, 1.25, 1.25, 0.0},
  };
  // Expected values are closed forms: for the L, the moments about the origin, 4/3 for the foot
  // plus 21 for the leg (z from 1 to 4), lose A*zc^2 = 7 * (9.5/7)^2 = 90.25/7; for the voided
  // squares, 16/12 - 1/12 = 1.25 and 4 - 1 = 3, whatever the void's orientation.
  for (const Case& c : cases) {
    const PolygonProps p = c.polygon.solid_props();
    EXPECT_NEAR(p.area, c.area, 1e-14) << c.what;
    EXPECT_NEAR(p.centroid.y, c.yc, 1e-14) << c.what;
    EXPECT_NEAR(p.centroid.z, c.zc, 1e-14) << c.what;
    EXPECT_NEAR(p.iy, c.iy, 1e-13) << c.what;
    EXPECT_NEAR(p.iz, c.iz, 1e-13) << c.what;
    EXPECT_NEAR(p.iyz, c.iyz, 1e-13) << c.what;
  }
}

// Each case must fail with exactly this message. The bowtie {0,0},{1,1},{1,0},{0,1} has net signed
// area 0 yet is expected to report the crossing, and the unequal lobes have net area -2, so area
// alone catches neither.
TEST(Polygon, RefusesBadBoundaries) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Ring outer = square(0, 0, 2);
  // A U-shaped exterior: every vertex of the bar-shaped void is inside, one of its edges is not.
  const Ring u_shape{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  // Runs from y 0.5 in the left arm to y 2.5 in the right arm at z 2 to 2.5, across the notch
  // between y 1 and 2 that reaches up from z 1.
  const Ring across_the_gap{{0.5, 2}, {2.5, 2}, {2.5, 2.5}, {0.5, 2.5}};
  struct Case {
    Polygon polygon;
    std::string message;
  } cases[] = {
      {{{{0, 0}, {1, 0}}, {}}, "polygon exterior has fewer than three vertices"},
      {{{{0, 0}, {1, nan}, {1, 1}}, {}}, "non-finite input: polygon vertex"},
      {{{{0, 0}, {1, 0}, {2, 0}}, {}}, "polygon encloses non-positive net area 0"},
      {{{{0, 0}, {1, 1}, {1, 0}, {0, 1}}, {}}, "polygon exterior intersects itself"},
      {{{{0, 0}, {1, 1}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}, {}}, "polygon exterior intersects itself"},
      {{{{0, 0}, {2, 2}, {2, 0}, {0, 1}}, {}}, "polygon exterior intersects itself"},  // unequal lobes
      {{outer, {{{0, 0}, {0.5, 0}}}}, "polygon void 0 is not strictly inside the exterior"},
      {{outer, {square(0, 0, 0.5), {{-0.5, -0.5}, {1, -0.5}, {0.5, 0.5}}}},
       "polygon void 1 is not strictly inside the exterior"},  // vertex on an edge
      {{outer, {{{-0.5, -0.5}, {0.5, -0.5}, {nan, 0.5}}}}, "non-finite input: polygon vertex"},
      {{outer, {{{0, 0}, {0.5, 0}, {0.9, 0}}}}, "polygon void 0 is not strictly inside the exterior"},
      {{outer, {square(3, 0, 0.5)}}, "polygon void 0 is not strictly inside the exterior"},
      {{outer, {{{-0.5, -0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, 0.5}, {-0.6, 0}}}},
       "polygon void 0 intersects itself"},
      {{u_shape, {across_the_gap}}, "polygon void 0 is not strictly inside the exterior"},
      {{outer, {square(0, 0, 0.5), square(0.2, 0, 0.5)}}, "polygon voids 0 and 1 overlap"},
      {{outer, {square(0, 0, 1.0), square(0.75, 0.75, 0.2), square(0, 0, 0.2)}}, "polygon voids 0 and 2 overlap"},
      {{outer, {square(0, 0, 0.2), square(0.75, 0.75, 0.2), square(0, 0, 1.0)}}, "polygon voids 0 and 2 overlap"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.polygon), c.message) << c.message;
}

}  // namespace
}  // namespace brq_thinwall::polygon
