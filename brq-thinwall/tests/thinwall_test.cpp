// Thin-walled properties against closed forms: open walls (strip, I, channel), Bredt cells, two
// cells, the box warping constant; invariance under renumbering and wall splitting; errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "brq_thinwall/thinwall_error.hpp"
#include "brq_thinwall/wall_graph.hpp"

namespace brq_thinwall {
namespace {

constexpr double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns the ThinWallError text thrown by properties, or "no error" when it returns.
std::string error_of(const WallGraph& g) {
  try {
    g.properties();
  } catch (const ThinWallError& e) {
    return e.what();
  }
  return "no error";
}

// b x h box centred on the origin, flanges (along y) t_f, webs t_w, one counter-clockwise cell.
WallGraph box(double b, double h, double t_f, double t_w) {
  // Nodes 0 to 3 run counter-clockwise from the bottom-left corner; a branch is {from, to,
  // thickness}, and {branch, 1} walks it from its first node to its second, so the cell encloses b
  // * h.
  return {{{-b / 2, -h / 2}, {b / 2, -h / 2}, {b / 2, h / 2}, {-b / 2, h / 2}},
          {{0, 1, t_f}, {1, 2, t_w}, {2, 3, t_f}, {3, 0, t_w}},
          {{{0, 1}, {1, 1}, {2, 1}, {3, 1}}}};
}

// Channel: web on y = 0 of height h, flanges of width b towards +y, one thickness.
WallGraph channel(double b, double h, double t) {
  // Nodes run from the lower flange tip through the web to the upper flange tip; with no cells
  // every wall is open.
  return {{{b, -h / 2}, {0, -h / 2}, {0, h / 2}, {b, h / 2}}, {{0, 1, t}, {1, 2, t}, {2, 3, t}}, {}};
}

// The tolerance is relative to the expected value, with a floor of 1 so values near zero are
// compared absolutely; the shear areas must be both present or both absent before their values are
// compared.
void expect_same(const ThinWallProps& a, const ThinWallProps& b, double tol) {
  auto near = [tol](double x, double y, const char* what) {
    EXPECT_NEAR(x, y, tol * std::max(1.0, std::abs(y))) << what;
  };
  near(a.area, b.area, "area");
  near(a.centroid.y, b.centroid.y, "yc");
  near(a.centroid.z, b.centroid.z, "zc");
  near(a.iy, b.iy, "iy");
  near(a.iz, b.iz, "iz");
  near(a.iyz, b.iyz, "iyz");
  near(a.j, b.j, "j");
  near(a.shear_centre.y, b.shear_centre.y, "ysc");
  near(a.shear_centre.z, b.shear_centre.z, "zsc");
  near(a.warping_constant, b.warping_constant, "iw");
  ASSERT_EQ(a.a_sy.has_value(), b.a_sy.has_value());
  ASSERT_EQ(a.a_sz.has_value(), b.a_sz.has_value());
  if (a.a_sy) near(*a.a_sy, *b.a_sy, "a_sy");
  if (a.a_sz) near(*a.a_sz, *b.a_sz, "a_sz");
}

TEST(ThinWall, StraightStrip) {
  // A unit strip along y of thickness 0.1: the centre-line model gives it no z extent, so iy is 0,
  // iz = t L^3 / 12 and J = L t^3 / 3; only the shear area along the wall exists, 5/6 of the area.
  const ThinWallProps p = WallGraph{{{0, 0}, {1, 0}}, {{0, 1, 0.1}}, {}}.properties();
  EXPECT_DOUBLE_EQ(p.area, 0.1);
  EXPECT_EQ(p.iy, 0.0);
  EXPECT_DOUBLE_EQ(p.iz, 0.1 / 12);
  EXPECT_DOUBLE_EQ(p.j, 0.1 * 0.1 * 0.1 / 3);
  EXPECT_FALSE(p.a_sz);
  ASSERT_TRUE(p.a_sy);
  EXPECT_NEAR(*p.a_sy, 5.0 / 6.0 * 0.1, 1e-15);
  EXPECT_EQ(p.shear_centre.y, 0.0);
  EXPECT_EQ(p.shear_centre.z, 0.0);
  EXPECT_EQ(p.warping_constant, 0.0);
}

TEST(ThinWall, ISectionClosedForms) {
  const double b = 0.3, h = 0.6, tf = 0.02, tw = 0.012;
  // The flanges are split at nodes 1 and 4 so that the web joins them at a node; the closed forms
  // use centre-line dimensions and drop each flange's moment about its own axis.
  const WallGraph g{{{-b / 2, -h / 2}, {0, -h / 2}, {b / 2, -h / 2}, {-b / 2, h / 2}, {0, h / 2}, {b / 2, h / 2}},
                    {{0, 1, tf}, {1, 2, tf}, {3, 4, tf}, {4, 5, tf}, {1, 4, tw}},
                    {}};
  const ThinWallProps p = g.properties();
  EXPECT_NEAR(p.area, 2 * b * tf + h * tw, 1e-15);
  EXPECT_NEAR(p.iy, 2 * b * tf * h * h / 4 + tw * h * h * h / 12, 1e-15);
  EXPECT_NEAR(p.iz, 2 * tf * b * b * b / 12, 1e-15);
  EXPECT_NEAR(p.j, (2 * b * tf * tf * tf + h * tw * tw * tw) / 3, 1e-18);
  EXPECT_NEAR(p.shear_centre.y, 0.0, 1e-15);
  EXPECT_NEAR(p.shear_centre.z, 0.0, 1e-15);
  EXPECT_NEAR(p.warping_constant, tf * b * b * b * h * h / 24, 1e-15);
  EXPECT_NEAR(p.principal.i1, p.iy, 1e-15);
  EXPECT_NEAR(p.principal.i2, p.iz, 1e-15);
}

TEST(ThinWall, ChannelShearCentreAndWarping) {
  const double b = 0.1, h = 0.3, t = 0.008;
  const ThinWallProps p = channel(b, h, t).properties();
  // e is the distance of the shear centre from the web, on the side away from the flanges. The
  // expected -e - yc shows it is measured from the centroid: with b = 0.1 and h = 0.3, e = 0.0333
  // and yc = 0.02, giving about -0.0533.
  const double e = 3 * b * b / (h + 6 * b);
  const double yc = b * b / (h + 2 * b);
  EXPECT_NEAR(p.centroid.y, yc, 1e-15);
  EXPECT_NEAR(p.shear_centre.y, -e - yc, 1e-14);
  EXPECT_NEAR(p.shear_centre.z, 0.0, 1e-15);
  EXPECT_NEAR(p.warping_constant, t * b * b * b * h * h * (3 * b + 2 * h) / (12 * (6 * b + h)), 1e-16);
}

TEST(ThinWall, BoxIsBredtAndSymmetric) {
  const ThinWallProps p = box(2.0, 1.0, 0.02, 0.012).properties();
  EXPECT_NEAR(p.area, 0.104, 1e-15);
  EXPECT_NEAR(p.iy, 0.022, 1e-15);
  EXPECT_NEAR(p.iz, 0.05066666666666667, 1e-15);
  // Bredt: 4 A^2 over the sum of length/thickness, 16 / (200 + 166.67) = 0.043636. The 1e-15
  // tolerance leaves no room for the open-wall sum L t^3 / 3 (about 1.2e-5), so the cell's J is
  // expected to be the Bredt term alone.
  EXPECT_NEAR(p.j, 4.0 * 4.0 / (2 * 2 / 0.02 + 2 * 1 / 0.012), 1e-15);
  EXPECT_NEAR(p.j, 0.04364, 1e-5);
  EXPECT_NEAR(p.shear_centre.y, 0.0, 1e-15);
  EXPECT_NEAR(p.shear_centre.z, 0.0, 1e-15);
}

TEST(ThinWall, BoxWarpingConstantIsTheClosedSectionOne) {
  struct Case {
    double b, h, tf, tw;
  } cases[] = {{2.0, 1.0, 0.02, 0.012}, {1.0, 0.6, 0.01, 0.03}, {1.0, 1.0, 0.01, 0.01}};
  for (const Case& c : cases) {
    // The closed-section formula vanishes when b*tw = h*tf, as in the third case, which the
    // absolute part of the tolerance covers.
    const double num = c.b * c.b * c.h * c.h * std::pow(c.b * c.tw - c.h * c.tf, 2) * (c.b * c.tf + c.h * c.tw);
    const double iw = num / (24 * std::pow(c.b * c.tw + c.h * c.tf, 2));
    EXPECT_NEAR(box(c.b, c.h, c.tf, c.tw).properties().warping_constant, iw, 1e-15 + 1e-12 * iw) << c.b;
  }
}

TEST(ThinWall, ThinTubeIsTwoPiRCubedT) {
  const double r = 0.5, t = 0.01;
  const int n = 720;
  WallGraph g;
  Cell cell;
  for (int i = 0; i < n; ++i) {
    g.nodes.push_back({r * std::cos(2 * kPi * i / n), r * std::sin(2 * kPi * i / n)});
    g.branches.push_back({std::uint64_t(i), std::uint64_t((i + 1) % n), t});
    cell.push_back({std::uint64_t(i), 1});
  }
  g.cells = {cell};
  const ThinWallProps p = g.properties();
  // The 720-gon is checked to 1e-12 against Bredt for the polygon itself, with area n/2 r^2
  // sin(2pi/n) and perimeter 2 n r sin(pi/n). Against the circle it is checked only to 3e-5, since
  // the polygon's J falls short of 2 pi r^3 t by about 2.2e-5 of it.
  const double polygon_area = n / 2.0 * r * r * std::sin(2 * kPi / n);
  const double compliance = 2.0 * n * r * std::sin(kPi / n) / t;
  EXPECT_NEAR(p.j, 4 * polygon_area * polygon_area / compliance, 1e-12 * p.j);
  EXPECT_NEAR(p.j, 2 * kPi * r * r * r * t, 3e-5 * p.j);
  EXPECT_NEAR(p.iy, kPi * r * r * r * t, 2e-5 * p.iy);
  EXPECT_NEAR(p.warping_constant, 0.0, 1e-12 * p.iy);
  ASSERT_TRUE(p.a_sz);
  EXPECT_NEAR(*p.a_sz, p.area / 2, 1e-4 * p.area);  // thin tube: half the area
}

TEST(ThinWall, TwoSquareCellsTwistLikeOneRectangle) {
  const double t = 0.01;
  // Cell 0 walks the left square, taking middle wall 6 from node 1 to 4; cell 1 walks the right
  // square and takes wall 6 back with -1. Equal flows cancel in the shared wall, so J matches the
  // 2 x 1 box: 16 / (6 / 0.01).
  const WallGraph two{{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}},
                      {{0, 1, t}, {1, 2, t}, {2, 3, t}, {3, 4, t}, {4, 5, t}, {5, 0, t}, {1, 4, t}},
                      {{{0, 1}, {6, 1}, {4, 1}, {5, 1}}, {{1, 1}, {2, 1}, {3, 1}, {6, -1}}}};
  const WallGraph one{{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{0, 1, t}, {1, 2, t}, {2, 3, t}, {3, 0, t}},
                      {{{0, 1}, {1, 1}, {2, 1}, {3, 1}}}};
  EXPECT_NEAR(two.properties().j, one.properties().j, 1e-15);
  EXPECT_NEAR(one.properties().j, 16.0 / 600.0, 1e-15);
}

TEST(ThinWall, UndeclaredLoopCountsAsOpenWalls) {
  WallGraph g = box(2.0, 1.0, 0.02, 0.012);
  // Without cells the loop is treated as open walls: J falls back to the sum of L t^3 / 3, and
  // both shear areas exist.
  g.cells.clear();
  const ThinWallProps p = g.properties();
  EXPECT_NEAR(p.j, (2 * 2 * std::pow(0.02, 3) + 2 * 1 * std::pow(0.012, 3)) / 3, 1e-18);
  EXPECT_TRUE(p.a_sy && p.a_sz);
}

// Renumbered nodes and branches, a rotated cell start and split walls describe the same section.
TEST(ThinWall, NumberingAndSplittingDoNotMatter) {
  // Trapezoidal cell with a lip: unsymmetric, so every property is exercised.
  const WallGraph base{{{0, 0}, {3, 0}, {2.5, 1.5}, {0.5, 1.2}, {-0.4, 1.5}},
                       {{0, 1, 0.02}, {1, 2, 0.015}, {2, 3, 0.025}, {3, 0, 0.01}, {3, 4, 0.008}},
                       {{{0, 1}, {1, 1}, {2, 1}, {3, 1}}}};
  const ThinWallProps ref = base.properties();

  // The same five walls with the nodes renumbered and some branches reversed: branch 3, from node
  // 4 to 1, is walked with -1, and the cell starts at another wall.
  WallGraph renumbered{{{-0.4, 1.5}, {0.5, 1.2}, {2.5, 1.5}, {3, 0}, {0, 0}},
                       {{0, 1, 0.008}, {2, 1, 0.025}, {3, 2, 0.015}, {4, 1, 0.01}, {4, 3, 0.02}},
                       {{{2, 1}, {1, 1}, {3, -1}, {4, 1}}}};
  expect_same(renumbered.properties(), ref, 1e-12);

  WallGraph split = base;  // wall 0 in three, wall 1 in two
  // Nodes 5 and 6 split wall 0 at y = 1 and 2, and node 7 is the midpoint of wall 1; the cell now
  // starts at branch 3 and lists the pieces in walk order.
  split.nodes.push_back({1, 0});
  split.nodes.push_back({2, 0});
  split.nodes.push_back({2.75, 0.75});
  split.branches = {{0, 5, 0.02}, {5, 6, 0.02}, {6, 1, 0.02}, {1, 7, 0.015}, {7, 2, 0.015},
                    {2, 3, 0.025}, {3, 0, 0.01}, {3, 4, 0.008}};
  split.cells = {{{3, 1}, {4, 1}, {5, 1}, {6, 1}, {0, 1}, {1, 1}, {2, 1}}};
  expect_same(split.properties(), ref, 1e-12);
}

// Each case breaks one rule of a valid graph and expects an exact message. The reversed cell
// encloses -2 (the 2 x 1 box walked clockwise), a swapped entry leaves consecutive branches
// without a shared node, separate strips fail through sectorial omega, and a repeated cell makes
// the system singular.
TEST(ThinWall, RefusesBadGraphsInOrder) {
  const WallGraph ok = box(2.0, 1.0, 0.02, 0.012);
  auto edit = [&](const std::function<void(WallGraph&)>& f) { WallGraph g = ok; f(g); return g; };
  WallGraph many;
  Cell ring;
  const int n = 4097;
  for (int i = 0; i < n; ++i) {
    many.nodes.push_back({std::cos(2 * kPi * i / n), std::sin(2 * kPi * i / n)});
    many.branches.push_back({std::uint64_t(i), std::uint64_t((i + 1) % n), 0.01});
    ring.push_back({std::uint64_t(i), 1});
  }
  many.cells = {ring};
  struct Case {
    WallGraph graph;
    std::string message;
  } cases[] = {
      {WallGraph{{{0, 0}}, {}, {}}, "wall graph has no branches"},
      {edit([](WallGraph& g) { g.nodes[2].z = kNaN; }), "non-finite input: node.z"},
      {edit([](WallGraph& g) { g.branches[1].b = 7; }), "branch 1 references missing node 7"},
      {edit([](WallGraph& g) { g.branches[2].thickness = kNaN; }), "non-finite input: branch.thickness"},
      {edit([](WallGraph& g) { g.branches[2].thickness = -0.5; }), "branch 2 has non-positive thickness -0.5"},
      {edit([](WallGraph& g) { g.branches[3].b = 3; }), "branch 3 has zero length"},
      {edit([](WallGraph& g) { g.cells[0].push_back({9, 1}); }), "cell 0 references missing branch 9"},
      {edit([](WallGraph& g) { g.cells[0].pop_back(); }), "cell 0 does not close"},
      {edit([](WallGraph& g) { g.cells[0] = {{0, 1}}; }), "cell 0 does not close"},
      {edit([](WallGraph& g) { std::swap(g.cells[0][1], g.cells[0][2]); }), "cell 0 does not close"},
      {edit([](WallGraph& g) { g.cells[0] = {{3, -1}, {2, -1}, {1, -1}, {0, -1}}; }),
       "cell 0 has non-positive enclosed area -2"},
      {WallGraph{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 1, 0.01}, {2, 3, 0.01}}, {}},
       "non-finite input: sectorial omega (disconnected graph)"},
      {edit([](WallGraph& g) { g.cells.push_back(g.cells[0]); }), "multi-cell torsion system is singular"},
      {many, "wall graph with cells has 4097 branches (at most 4096)"},
      // More cells than walls cannot be independent loops: refused before a cells x cells system.
      {edit([](WallGraph& g) { g.cells.assign(200000, g.cells[0]); }), "multi-cell torsion system is singular"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.graph), c.message) << c.message;
}

}  // namespace
}  // namespace brq_thinwall
