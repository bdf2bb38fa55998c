#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "brq_model/section_variation.hpp"
#include "element_test_support.hpp"

namespace {

using namespace brq_elements;
using brq_elements::test_support::Frame;
using brq_elements::test_support::max_abs;
using brq_elements::test_support::max_abs_diff;
using brq_model::Props;
using brq_model::Vec3;

constexpr double kE = 210e9;
constexpr double kG = 81e9;

Props rect_props() {
  Props p;
  p.sx = 0.02;
  p.ix = 3e-5;
  p.iy = 4e-4;
  p.iz = 1e-4;
  return p;
}

// Textbook Euler–Bernoulli frame element, written entry by entry.
Mat12 euler_bernoulli(const Props& p, double e, double g, double l) {
  Mat12 k{};
  auto set = [&k](int i, int j, double v) {
    k[12 * i + j] = v;
    k[12 * j + i] = v;
  };
  const double ea = e * p.sx / l, gj = g * p.ix / l;
  set(0, 0, ea), set(6, 6, ea), set(0, 6, -ea);
  set(3, 3, gj), set(9, 9, gj), set(3, 9, -gj);
  const double z3 = 12 * e * p.iz / (l * l * l), z2 = 6 * e * p.iz / (l * l), z1 = e * p.iz / l;
  set(1, 1, z3), set(1, 5, z2), set(1, 7, -z3), set(1, 11, z2);
  set(5, 5, 4 * z1), set(5, 7, -z2), set(5, 11, 2 * z1);
  set(7, 7, z3), set(7, 11, -z2), set(11, 11, 4 * z1);
  const double y3 = 12 * e * p.iy / (l * l * l), y2 = 6 * e * p.iy / (l * l), y1 = e * p.iy / l;
  set(2, 2, y3), set(2, 4, -y2), set(2, 8, -y3), set(2, 10, -y2);
  set(4, 4, 4 * y1), set(4, 8, y2), set(4, 10, 2 * y1);
  set(8, 8, y3), set(8, 10, y2), set(10, 10, 4 * y1);
  return k;
}

// Rigid translations and rotations of a bar along local x, in element indices.
std::vector<Vec12> rigid_modes(double l) {
  std::vector<Vec12> modes;
  for (int c = 0; c < 3; ++c) {
    Vec12 t{};
    t[c] = t[6 + c] = 1.0;
    modes.push_back(t);
  }
  Vec12 rx{}, ry{}, rz{};
  rx[3] = rx[9] = 1.0;
  ry[4] = ry[10] = 1.0;
  ry[8] = -l;  // θy turns +x towards −z
  rz[5] = rz[11] = 1.0;
  rz[7] = l;
  modes.push_back(rx);
  modes.push_back(ry);
  modes.push_back(rz);
  return modes;
}

void expect_rigid_modes_free(const Mat12& k, double l, const std::string& what) {
  const double scale = max_abs(k);
  for (const Vec12& r : rigid_modes(l)) {
    const Vec12 f = matvec12(k, r);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(f[i], 0.0, 1e-12 * scale * l) << what << " row " << i;
  }
}

TEST(ConstantStiffness, WithoutShearAreasIsTheEulerBernoulliMatrix) {
  const Props p = rect_props();
  const double l = 3.5;
  const Mat12 k = local_stiffness_constant(p, kE, kG, l);
  EXPECT_LE(max_abs_diff(k, euler_bernoulli(p, kE, kG, l)), 1e-12 * max_abs(k));
  EXPECT_GT(k[12 * 1 + 5], 0.0);
  EXPECT_LT(k[12 * 2 + 4], 0.0);
  expect_rigid_modes_free(k, l, "Euler–Bernoulli");
}

TEST(ConstantStiffness, ShearAreaSoftensEachPlaneByItsOwnFactor) {
  struct Case {
    const char* name;
    bool shear_y, shear_z;
  };
  const Case cases[] = {{"sy only", true, false}, {"sz only", false, true}, {"both", true, true}};
  const double l = 2.0;
  for (const Case& c : cases) {
    Props p = rect_props();
    if (c.shear_y) p.sy = 0.012;
    if (c.shear_z) p.sz = 0.008;
    const Mat12 k = local_stiffness_constant(p, kE, kG, l);
    auto check_plane = [&](int t, int r, int t2, int r2, double inertia, const brq_model::OptF& as, double sign) {
      const double ei = kE * inertia;
      const double phi = as ? 12 * ei / (kG * *as * l * l) : 0.0;
      const double tol = 1e-12 * max_abs(k);
      EXPECT_NEAR(k[12 * t + t], 12 * ei / (l * l * l * (1 + phi)), tol) << c.name;
      EXPECT_NEAR(k[12 * t + r], sign * 6 * ei / (l * l * (1 + phi)), tol) << c.name;
      EXPECT_NEAR(k[12 * t + t2], -12 * ei / (l * l * l * (1 + phi)), tol) << c.name;
      EXPECT_NEAR(k[12 * r + r], (4 + phi) * ei / (l * (1 + phi)), tol) << c.name;
      EXPECT_NEAR(k[12 * r + r2], (2 - phi) * ei / (l * (1 + phi)), tol) << c.name;
    };
    check_plane(1, 5, 7, 11, p.iz, p.sy, +1.0);
    check_plane(2, 4, 8, 10, p.iy, p.sz, -1.0);
    expect_rigid_modes_free(k, l, c.name);
  }
}

TEST(ConstantStiffness, BendingBlockIndexOutsideTheElementIsAFault) {
  Mat12 k{};
  EXPECT_THROW(add_bending_block_general(k, {1, 5, 7, 12}, 1, 1, 1, 1), std::out_of_range);
}

// Cantilever fixed at the origin node, point load P at the free node, solved in global axes
// through transform_to_global: deflection P·L³/(3EI) + P·L/(G·As), rotation P·L²/(2EI) about x × d.
TEST(ConstantStiffness, CantileverTipDeflectionAndRotationInGlobalAxes) {
  struct Case {
    const char* name;
    Vec3 d;          // bar vector
    double beta;
    Vec3 load;       // unit direction of the tip load, perpendicular to the bar
    char local_axis; // local axis the load lies along: 'y' bends with iz/sy, 'z' with iy/sz
    bool shear;
  };
  const double hp = std::numbers::pi / 2;
  const Case cases[] = {
      {"along X, load Y", {4, 0, 0}, 0.0, {0, 1, 0}, 'y', false},
      {"along X, load Z", {4, 0, 0}, 0.0, {0, 0, 1}, 'z', false},
      {"along X, load -Z with shear", {4, 0, 0}, 0.0, {0, 0, -1}, 'z', true},
      {"along X, load Y with shear", {4, 0, 0}, 0.0, {0, 1, 0}, 'y', true},
      {"along X rolled 90 deg, load Y", {4, 0, 0}, hp, {0, 1, 0}, 'z', false},
      {"along X rolled 90 deg, load Z", {4, 0, 0}, hp, {0, 0, 1}, 'y', true},
      {"along Y, load X", {0, 4, 0}, 0.0, {1, 0, 0}, 'y', false},
      {"vertical, load X", {0, 0, 4}, 0.0, {1, 0, 0}, 'z', false},
      {"vertical, load Y with shear", {0, 0, 4}, 0.0, {0, 1, 0}, 'y', true},
      {"vertical rolled 90 deg, load Y", {0, 0, 4}, hp, {0, 1, 0}, 'z', false},
  };
  for (const Case& c : cases) {
    Props p = rect_props();
    if (c.shear) {
      p.sy = 0.012;
      p.sz = 0.008;
    }
    const Vec3 a{1, 1, 1}, b{1 + c.d.x, 1 + c.d.y, 1 + c.d.z};
    const BarFrame f = local_frame(a, b, c.beta);
    Frame frame({a, b});
    frame.add_bar(0, 1, transform_to_global(local_stiffness_constant(p, kE, kG, f.length), f.rotation()));
    const double force = 1e4;
    Eigen::VectorXd load = Eigen::VectorXd::Zero(12);
    load.segment<3>(6) << force * c.load.x, force * c.load.y, force * c.load.z;
    const Eigen::VectorXd u = frame.solve({0}, load);

    const double l = f.length;
    const double inertia = c.local_axis == 'y' ? p.iz : p.iy;
    const brq_model::OptF as = c.local_axis == 'y' ? p.sy : p.sz;
    const double ei = kE * inertia;
    const double delta = force * l * l * l / (3 * ei) + (as ? force * l / (kG * *as) : 0.0);
    const double theta = force * l * l / (2 * ei);
    const Eigen::Vector3d x(f.x[0], f.x[1], f.x[2]), dir(c.load.x, c.load.y, c.load.z);
    const Eigen::Vector3d want_u = delta * dir, want_r = theta * x.cross(dir);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(u(6 + i), want_u(i), 1e-9 * delta) << c.name << " displacement " << i;
      EXPECT_NEAR(u(9 + i), want_r(i), 1e-9 * theta) << c.name << " rotation " << i;
    }
  }
}

// Fixed–fixed span of two bars with a midspan point load: end moments P·L/8, end shears P/2,
// midspan deflection P·L³/(192EI) + P·L/(4·G·As).
TEST(ConstantStiffness, FixedFixedSpanEndMomentsAndMidspanDeflection) {
  struct Case {
    const char* name;
    Vec3 load;
    char local_axis;
    bool shear;
  };
  const Case cases[] = {{"load Y", {0, 1, 0}, 'y', false},
                        {"load Z", {0, 0, 1}, 'z', false},
                        {"load Z with shear", {0, 0, 1}, 'z', true},
                        {"load Y with shear", {0, -1, 0}, 'y', true}};
  const double span = 6.0;
  for (const Case& c : cases) {
    Props p = rect_props();
    if (c.shear) {
      p.sy = 0.012;
      p.sz = 0.008;
    }
    const std::vector<Vec3> nodes{{0, 0, 0}, {span / 2, 0, 0}, {span, 0, 0}};
    Frame frame(nodes);
    for (int n = 0; n < 2; ++n) {
      const BarFrame f = local_frame(nodes[n], nodes[n + 1], 0.0);
      frame.add_bar(n, n + 1, transform_to_global(local_stiffness_constant(p, kE, kG, f.length), f.rotation()));
    }
    const double force = 5e4;
    Eigen::VectorXd load = Eigen::VectorXd::Zero(18);
    load.segment<3>(6) << force * c.load.x, force * c.load.y, force * c.load.z;
    const Eigen::VectorXd u = frame.solve({0, 2}, load);
    const Eigen::VectorXd reactions = frame.k * u - load;

    const double ei = kE * (c.local_axis == 'y' ? p.iz : p.iy);
    const brq_model::OptF as = c.local_axis == 'y' ? p.sy : p.sz;
    const double delta = force * span * span * span / (192 * ei) + (as ? force * span / (4 * kG * *as) : 0.0);
    const Eigen::Vector3d dir(c.load.x, c.load.y, c.load.z);
    EXPECT_NEAR(u.segment<3>(6).dot(dir), delta, 1e-9 * delta) << c.name;
    for (int n : {0, 2}) {
      EXPECT_NEAR(reactions.segment<3>(6 * n).norm(), force / 2, 1e-6 * force) << c.name;
      EXPECT_NEAR(reactions.segment<3>(6 * n + 3).norm(), force * span / 8, 1e-6 * force * span) << c.name;
    }
    // Hogging at both supports: the reaction moments are equal and opposite.
    EXPECT_NEAR((reactions.segment<3>(3) + reactions.segment<3>(15)).norm(), 0.0, 1e-6 * force * span) << c.name;
  }
}

brq_model::SectionVarLin tapered(char axis) {
  brq_model::SectionVarLin s;
  s.or_ = rect_props();
  s.ex = rect_props();
  s.ex.sx = 0.035;
  s.ex.ix = 6e-5;
  s.ex.iy = 9e-4;
  s.ex.iz = 3e-4;
  s.or_.sy = 0.012, s.ex.sy = 0.02;
  s.or_.sz = 0.008, s.ex.sz = 0.015;
  s.axis = axis;
  return s;
}

TEST(VaryingStiffness, ConstantSectionReproducesTheClosedForm) {
  Props p = rect_props();
  p.sy = 0.012;
  p.sz = 0.008;
  const double l = 5.0;
  const Mat12 closed = local_stiffness_constant(p, kE, kG, l);
  const brq_model::SectionKind as_constant = brq_model::SectionConstant{p};
  const brq_model::SectionKind as_lin = brq_model::SectionVarLin{p, p, 'y'};
  const brq_model::SectionKind as_para = brq_model::SectionVarPara{p, p, p};
  for (const brq_model::SectionKind* kind : {&as_constant, &as_lin, &as_para}) {
    EXPECT_LE(max_abs_diff(local_stiffness_varying(*kind, kE, kG, l), closed), 1e-10 * max_abs(closed));
  }
  EXPECT_EQ(local_stiffness(as_constant, kE, kG, l), closed);
}

// Tip deflection of a tapered cantilever by the unit-load method, integrated independently on a
// fine Simpson grid: δ = P·∫(L−x)²/(E·I(x)) dx + P·∫1/(G·As(x)) dx; axial E/∫dx/A(x).
TEST(VaryingStiffness, TaperedCantileverMatchesTheUnitLoadIntegrals) {
  const double l = 8.0;
  for (char axis : {'y', 'z'}) {
    const brq_model::SectionVarLin s = tapered(axis);
    const brq_model::SectionKind kind = s;
    const Mat12 k = local_stiffness(kind, kE, kG, l);
    expect_rigid_modes_free(k, l, std::string("tapered ") + axis);

    auto simpson = [l](auto fn) {
      const int n = 20000;
      double sum = fn(0.0) + fn(1.0);
      for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * fn(double(i) / n);
      return sum * l / (3.0 * n);
    };
    const double axial = kE / simpson([&](double xi) { return 1.0 / brq_model::props_at(kind, xi).sx; });
    EXPECT_NEAR(k[0], axial, 1e-9 * axial) << axis;

    // Clamp the origin, free extremity: invert the 6×6 extremity block.
    Eigen::Matrix<double, 6, 6> kee = test_support::to_eigen(k).block<6, 6>(6, 6);
    const Eigen::Matrix<double, 6, 6> flex = kee.inverse();
    const double fz = simpson([&](double xi) {
      const Props p = brq_model::props_at(kind, xi);
      return l * l * (1 - xi) * (1 - xi) / (kE * p.iz) + 1.0 / (kG * *p.sy);
    });
    const double fy = simpson([&](double xi) {
      const Props p = brq_model::props_at(kind, xi);
      return l * l * (1 - xi) * (1 - xi) / (kE * p.iy) + 1.0 / (kG * *p.sz);
    });
    EXPECT_NEAR(flex(1, 1), fz, 1e-8 * fz) << axis;
    EXPECT_NEAR(flex(2, 2), fy, 1e-8 * fy) << axis;
  }
}

}  // namespace

// Plane and grill models leave the inertias of their inactive planes at 0 (validation only asks
// for the active ones). Such a plane has no bending stiffness: its block must be zero, not the
// NaN of inf − inf, which the rotation to global axes would spread over every entry (NaN·0).
TEST(ZeroInertiaPlane, GivesZeroBlockAndFiniteGlobalMatrix) {
  const double l = 4.0;
  Props plane = rect_props();  // a plane frame's section: sx and iz only
  plane.ix = 0.0;
  plane.iy = 0.0;
  Props grill = rect_props();  // a grillage's section: ix and iy only
  grill.sx = 0.0;
  grill.iz = 0.0;
  grill.sy = 0.01;  // a shear area does not give the plane any stiffness either
  Props negative_zero = rect_props();
  negative_zero.iy = -0.0;
  struct Case {
    const char* what;
    Props props;
    brq_model::SectionKind kind;
    Quad zero_plane;
  };
  const Case cases[] = {
      {"plane constant", plane, brq_model::SectionConstant{plane}, kQuadXZ},
      {"plane var lin", plane, brq_model::SectionVarLin{plane, plane, 'z'}, kQuadXZ},
      {"grill constant", grill, brq_model::SectionConstant{grill}, kQuadXY},
      {"grill var lin", grill, brq_model::SectionVarLin{grill, grill, 'y'}, kQuadXY},
      {"negative zero inertia", negative_zero, brq_model::SectionConstant{negative_zero}, kQuadXZ},
  };
  // An inclined bar, so that the rotation mixes every local component into every global one.
  const BarFrame frame = local_frame({0, 0, 0}, {3, 1, 2}, 0.3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Mat12 k = local_stiffness(c.kind, kE, kG, l);
    for (std::size_t i : c.zero_plane)
      for (std::size_t j : c.zero_plane) EXPECT_EQ(k[12 * i + j], 0.0) << i << "," << j;
    // The other plane, axial and torsion are as if the section had the missing inertia.
    Props full = c.props;
    full.sx = full.sx == 0.0 ? 1.0 : full.sx;
    full.ix = full.ix == 0.0 ? 1.0 : full.ix;
    const Quad other = c.zero_plane == kQuadXZ ? kQuadXY : kQuadXZ;
    const Mat12 reference = local_stiffness_constant(full, kE, kG, l);
    for (std::size_t i : other)
      for (std::size_t j : other) EXPECT_NEAR(k[12 * i + j], reference[12 * i + j], 1e-9 * max_abs(reference));
    for (double v : transform_to_global(k, frame.rotation())) ASSERT_TRUE(std::isfinite(v));
  }
}
