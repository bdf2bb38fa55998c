// Load vectors: static equivalence of every load kind, frames, releases, support displacements,
// support frames and reference errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model_fixture.hpp"

namespace brq_assembly::test {
namespace {

namespace ld = brq_model::load;
using brq_model::LoadFrame;
using V3 = Eigen::Vector3d;

V3 v3(const brq_model::Vec3& p) { return {p.x, p.y, p.z}; }

struct Resultant {
  V3 force = V3::Zero();
  V3 moment = V3::Zero();  // about the global origin
};

Resultant resultant_of(const brq_model::Model& m, const std::vector<double>& full) {
  Resultant r;
  for (std::size_t p = 0; p < m.nodes.size(); ++p) {
    const V3 f(full[6 * p], full[6 * p + 1], full[6 * p + 2]);
    r.force += f;
    r.moment += v3(m.nodes[p].pos).cross(f) + V3(full[6 * p + 3], full[6 * p + 4], full[6 * p + 5]);
  }
  return r;
}

// The resultant of a global density q(ξ) on [lo, hi] of the chord from a to b (5-point Gauss, exact
// for the polynomial densities used here).
Resultant distributed(const V3& a, const V3& b, double lo, double hi, const std::function<V3(double)>& q) {
  static const double xs[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831, 0.9061798459386640};
  static const double ws[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                               0.2369268850561891};
  const double length = (b - a).norm();
  Resultant r;
  for (int k = 0; k < 5; ++k) {
    const double xi = lo + (hi - lo) * (xs[k] + 1.0) / 2.0;
    const V3 f = q(xi) * ws[k] / 2.0 * (hi - lo) * length;
    r.force += f;
    r.moment += (a + xi * (b - a)).cross(f);
  }
  return r;
}

// Bar 1 from node 1 to node 2, rolled; node 3 off the bar.
struct LoadBench {
  ModelBuilder b;
  V3 a{1, 2, 3}, z{4, 6, 5};
  V3 offset = V3::Zero();

  explicit LoadBench(const std::function<void(ModelBuilder&, brq_model::Bar&)>& variant) {
    b.node(a.x(), a.y(), a.z());
    b.node(z.x(), z.y(), z.z());
    b.node(-2, 0, 1);
    b.material(2.1e11, 0.3, 7850.0, 1.2e-5);
    b.section(rect_props());
    brq_model::Bar& bar = b.bar(1, 2);
    bar.beta = 0.4;
    variant(b, bar);
    if (bar.ecc_or) offset = v3(*bar.ecc_or);
  }
};

struct KindCase {
  const char* name;
  brq_model::Load load;
  // Expected resultant, from the bar's actual chord (a, z) and its local rotation R (rows x, y, z).
  std::function<Resultant(const V3& a, const V3& z, const Eigen::Matrix3d& r)> expected;
};

std::vector<KindCase> every_load_kind() {
  const V3 w(0.5, -1.0, -3.0), w2(2.0, 1.5, -0.5), w3(-1.0, 0.0, 4.0);
  const auto global = [](const V3& v) { return brq_model::F3{v.x(), v.y(), v.z()}; };
  const auto none = [](const V3&, const V3&, const Eigen::Matrix3d&) { return Resultant{}; };
  std::vector<KindCase> cases;
  cases.push_back({"NodalForce", ld::NodalForce{3, {1, 2, 3, 4, 5, 6}},
                   [](const V3&, const V3&, const Eigen::Matrix3d&) {
                     return Resultant{V3(1, 2, 3), V3(-2, 0, 1).cross(V3(1, 2, 3)) + V3(4, 5, 6)};
                   }});
  cases.push_back({"BarUniform global", ld::BarUniform{1, LoadFrame::Global, global(w)},
                   [=](const V3& a, const V3& z, const Eigen::Matrix3d&) {
                     return distributed(a, z, 0, 1, [=](double) { return w; });
                   }});
  cases.push_back({"BarUniform local", ld::BarUniform{1, LoadFrame::Local, global(w)},
                   [=](const V3& a, const V3& z, const Eigen::Matrix3d& r) {
                     return distributed(a, z, 0, 1, [=](double) { return V3(r.transpose() * w); });
                   }});
  cases.push_back({"BarLinear whole bar", ld::BarLinear{1, LoadFrame::Global, global(w), global(w2), 0.0, 1.0},
                   [=](const V3& a, const V3& z, const Eigen::Matrix3d&) {
                     return distributed(a, z, 0, 1, [=](double xi) { return V3(w + (w2 - w) * xi); });
                   }});
  cases.push_back({"BarLinear segment", ld::BarLinear{1, LoadFrame::Global, global(w), global(w2), 0.2, 0.7},
                   [=](const V3& a, const V3& z, const Eigen::Matrix3d&) {
                     return distributed(a, z, 0.2, 0.7, [=](double xi) { return V3(w + (w2 - w) * ((xi - 0.2) / 0.5)); });
                   }});
  cases.push_back({"BarParabolic", ld::BarParabolic{1, LoadFrame::Global, global(w), global(w2), global(w3)},
                   [=](const V3& a, const V3& z, const Eigen::Matrix3d&) {
                     return distributed(a, z, 0, 1, [=](double xi) {
                       return V3(w * (1 - xi) * (1 - 2 * xi) + w2 * 4 * xi * (1 - xi) + w3 * xi * (2 * xi - 1));
                     });
                   }});
  cases.push_back({"ImposedStrain", ld::ImposedStrain{1, 1e-4, 2e-4, -3e-4, 4e-4}, none});
  cases.push_back({"ImposedStrainLinear", ld::ImposedStrainLinear{1, 0.1, 0.8, {1e-4, 0, 2e-4, 0}, {0, 3e-4, 0, -1e-4}}, none});
  cases.push_back({"ImposedStrainParabolic",
                   ld::ImposedStrainParabolic{1, {1e-4, 0, 2e-4, 0}, {0, 3e-4, 0, -1e-4}, {2e-4, 1e-4, -1e-4, 3e-4}}, none});
  cases.push_back({"Dislocation", ld::Dislocation{1, 0.3, {1e-3, 2e-3, -3e-3, 4e-3}}, none});
  cases.push_back({"ShearDislocation", ld::ShearDislocation{1, 0.6, 1e-3, -2e-3}, none});
  cases.push_back({"SupportDisp on nothing free", ld::SupportDisp{3, {}}, none});
  cases.push_back({"Thermal", ld::Thermal{1, 20.0, 5.0, -8.0}, none});
  cases.push_back({"SelfWeight", ld::SelfWeight{{0.0, 0.0, -9.81}},
                   [](const V3& a, const V3& z, const Eigen::Matrix3d&) {
                     return distributed(a, z, 0, 1, [](double) { return V3(0, 0, -7850.0 * 0.02 * 9.81); });
                   }});
  cases.push_back({"BarConcentrated", ld::BarConcentrated{1, LoadFrame::Global, 0.35, global(w2)},
                   [=](const V3& a, const V3& z, const Eigen::Matrix3d&) {
                     return Resultant{w2, (a + 0.35 * (z - a)).cross(w2)};
                   }});
  return cases;
}

// Every kind of load is statically equivalent to its nodal loads: the total force and moment of
// `full` equal those of the load on the bar (zero for imposed strains), whatever the section,
// releases and end offsets.
TEST(LoadVectorsTest, EveryKindIsStaticallyEquivalent) {
  struct Variant {
    const char* name;
    std::function<void(ModelBuilder&, brq_model::Bar&)> edit;
    bool constant_area = true;
  };
  const std::vector<Variant> variants = {
      {"constant section", [](ModelBuilder&, brq_model::Bar&) {}},
      {"varying section", [](ModelBuilder& b, brq_model::Bar& bar) {
         bar.section = b.section(brq_model::SectionVarPara{rect_props(0.03), rect_props(0.02), rect_props(0.04)});
       },
       false},
      {"released ends", [](ModelBuilder&, brq_model::Bar& bar) { bar.releases = {true, false, false, true}; }},
      {"offset ends", [](ModelBuilder&, brq_model::Bar& bar) {
         bar.ecc_or = brq_model::Vec3{0.0, 0.3, -0.4};
         bar.ecc_ex = bar.ecc_or;
       }},
  };
  for (const auto& variant : variants) {
    for (const auto& kind : every_load_kind()) {
      SCOPED_TRACE(std::string(variant.name) + ", " + kind.name);
      LoadBench bench(variant.edit);
      if (!variant.constant_area && kind.name == std::string("SelfWeight")) continue;  // covered below
      brq_model::LoadCase lc{1, std::nullopt, {kind.load}};
      const Assembled a(bench.b.model);
      const LoadVectors lv = a.loads(lc);
      const Eigen::Matrix3d r = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(a.bars[0].frame.data());
      const Resultant want = kind.expected(bench.a + bench.offset, bench.z + bench.offset, r);
      const Resultant got = resultant_of(bench.b.model, lv.full);
      const double scale = 1.0 + want.force.norm() + want.moment.norm();
      // Strains: the end forces are of the order of E·A·ε; they must cancel to rounding.
      const double tol = 1e-12 * (scale + 2.1e11 * 0.02 * 1e-2);
      EXPECT_LT((got.force - want.force).norm(), tol) << got.force.transpose() << " / " << want.force.transpose();
      EXPECT_LT((got.moment - want.moment).norm(), 10 * tol) << got.moment.transpose() << " / " << want.moment.transpose();
      EXPECT_EQ(lv.rhs.size(), a.dofs.n_free);
    }
  }
}

TEST(LoadVectorsTest, SelfWeightFollowsTheAreaAndSkipsMasslessBars) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(4, 0, 3);
  b.node(8, 0, 0);
  const Id heavy = b.material(3e10, 0.2, 2500.0);
  const Id light = b.material(3e10, 0.2);
  const Id lin = b.section(brq_model::SectionVarLin{rect_props(0.2), rect_props(0.6), 'z'});
  const Id para = b.section(brq_model::SectionVarPara{rect_props(0.2), rect_props(0.5), rect_props(0.3)});
  b.bar(1, 2, lin, heavy);
  b.bar(2, 3, para, heavy);
  b.bar(1, 3, lin, light);
  const Assembled a(b.model);
  const LoadVectors lv = a.loads({1, std::nullopt, {ld::SelfWeight{{0.0, 0.0, -10.0}}}});
  // VarLin: the area is linear. VarPara: the weight density is the parabola through the
  // stations' areas (Simpson's rule is exact for it).
  const double lin_weight = -2500.0 * 10.0 * 5.0 * (0.2 + 0.6) / 2.0;
  const double para_weight = -2500.0 * 10.0 * 5.0 * (0.2 + 4.0 * 0.5 + 0.3) / 6.0;
  const Resultant got = resultant_of(b.model, lv.full);
  EXPECT_NEAR(got.force.z(), lin_weight + para_weight, 1e-6);
  EXPECT_NEAR(got.force.x(), 0.0, 1e-9);
  EXPECT_EQ(lv.bar_equiv[2], brq_elements::Vec12{});
}

TEST(LoadVectorsTest, EmptyCaseGivesZeros) {
  LoadBench bench([](ModelBuilder&, brq_model::Bar&) {});
  const Assembled a(bench.b.model);
  const LoadVectors lv = a.loads({1, std::nullopt, {}});
  EXPECT_EQ(lv.full, std::vector<double>(18, 0.0));
  EXPECT_EQ(lv.rhs, std::vector<double>(18, 0.0));
  ASSERT_EQ(lv.bar_equiv.size(), 1u);
  EXPECT_EQ(lv.bar_equiv[0], brq_elements::Vec12{});
  EXPECT_TRUE(lv.prescribed.empty());
}

// A bar rising at 30° in the XZ plane under vertical loads.
struct InclinedBar {
  ModelBuilder b;
  double length = 4.0;
  InclinedBar() {
    b.node(0, 0, 0);
    b.node(length * std::cos(std::numbers::pi / 6), 0, length * std::sin(std::numbers::pi / 6));
    b.material();
    b.section(rect_props());
    b.bar(1, 2);
  }
};

TEST(LoadVectorsTest, ProjectedFrameScalesDensitiesNotPointForces) {
  const InclinedBar bar;
  const Assembled a(bar.b.model);
  const double q = 10.0;
  const double horizontal = bar.length * std::cos(std::numbers::pi / 6);
  struct Case {
    const char* name;
    brq_model::Load load;
    double vertical;
  };
  const Case cases[] = {
      {"uniform, projected", ld::BarUniform{1, LoadFrame::Projected, {0, 0, -q}}, -q * horizontal},
      {"uniform, global", ld::BarUniform{1, LoadFrame::Global, {0, 0, -q}}, -q * bar.length},
      {"linear, projected", ld::BarLinear{1, LoadFrame::Projected, {0, 0, -q}, {0, 0, -q}, 0.0, 1.0}, -q * horizontal},
      {"parabolic, projected", ld::BarParabolic{1, LoadFrame::Projected, {0, 0, -q}, {0, 0, -q}, {0, 0, -q}},
       -q * horizontal},
      {"a load along the bar projects to nothing",
       ld::BarUniform{1, LoadFrame::Projected, {std::cos(std::numbers::pi / 6), 0, std::sin(std::numbers::pi / 6)}}, 0.0},
      {"point force, projected", ld::BarConcentrated{1, LoadFrame::Projected, 0.4, {0, 0, -q}}, -q},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Resultant r = resultant_of(bar.b.model, a.loads({1, std::nullopt, {c.load}}).full);
    EXPECT_NEAR(r.force.z(), c.vertical, 1e-12);
    EXPECT_NEAR(r.force.x(), 0.0, 1e-12);
  }
}

// A projected density near the largest double keeps the angle of its direction to the bar: its
// local components are those of the same density at 1, scaled by the power of two, to the bit.
// Unscaled, q·x or ‖q‖ would overflow and drop the density or leave it unprojected.
TEST(LoadVectorsTest, ProjectedDensityPastTheLargestDoubleKeepsItsAngle) {
  const brq_elements::Mat3 chord_3_4_5{0.6, 0.0, 0.8, 0.0, 1.0, 0.0, -0.8, 0.0, 0.6};
  const brq_elements::Mat3 along_x{1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  struct Case {
    const char* name;
    brq_elements::Mat3 r;
    Load3 q;  // at scale 1; times 2^1023 its largest component is 1.5·2^1023 ≈ 1.35e308
  };
  const Case cases[] = {
      {"q·x passes the largest double", chord_3_4_5, {1.5, 0.0, 1.5}},
      {"‖q‖ passes the largest double", along_x, {1.5, 1.5, 1.5}},
      {"both", chord_3_4_5, {1.5, -1.0, 1.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Load3 at_one = to_local_load(c.q, LoadFrame::Projected, c.r);
    Load3 big{};
    for (std::size_t i = 0; i < 3; ++i) big[i] = std::ldexp(c.q[i], 1023);
    const Load3 local = to_local_load(big, LoadFrame::Projected, c.r);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(local[i], std::ldexp(at_one[i], 1023)) << i;
  }
}

TEST(LoadVectorsTest, LinearLoadSpecialCases) {
  LoadBench bench([](ModelBuilder&, brq_model::Bar&) {});
  const Assembled a(bench.b.model);
  const auto equiv = [&](const brq_model::Load& l) { return a.loads({1, std::nullopt, {l}}).bar_equiv[0]; };
  const brq_model::F3 w{1.0, -2.0, 3.0};
  const auto uniform = equiv(ld::BarUniform{1, LoadFrame::Global, w});
  const auto linear = equiv(ld::BarLinear{1, LoadFrame::Global, w, w, 0.0, 1.0});
  // The same load by the segment rule (x1 just above the whole-bar threshold).
  const auto segment = equiv(ld::BarLinear{1, LoadFrame::Global, w, w, 2e-12, 1.0});
  for (std::size_t k = 0; k < 12; ++k) {
    EXPECT_NEAR(linear[k], uniform[k], 1e-12);
    EXPECT_NEAR(segment[k], uniform[k], 1e-10);
  }
  EXPECT_EQ(equiv(ld::BarLinear{1, LoadFrame::Global, w, w, 0.5, 0.5}), brq_elements::Vec12{});
  // A loaded part no wider than 1e-12 of the bar loads nothing, subnormal widths included.
  const brq_model::F3 w2{-4.0, 0.5, 2.0};
  for (const auto& [x1, x2] : {std::pair{0.0, 1e-310}, std::pair{0.0, 4.9e-324}, std::pair{0.3, 0.3 + 5e-13}}) {
    EXPECT_EQ(equiv(ld::BarLinear{1, LoadFrame::Global, w, w2, x1, x2}), brq_elements::Vec12{}) << x2;
    EXPECT_EQ(equiv(ld::ImposedStrainLinear{1, x1, x2, {1e-4, 0, 2e-4, 0}, {0, 3e-4, 0, -1e-4}}), brq_elements::Vec12{})
        << x2;
  }
}

TEST(LoadVectorsTest, ReleasedEndRedistributesTheFixedEndMoment) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(6, 0, 0);
  b.material();
  b.section(rect_props());
  b.bar(1, 2).releases.rz_ex = true;
  const Assembled a(b.model);
  const double q = -5.0, l = 6.0;
  const auto f = a.loads({1, std::nullopt, {ld::BarUniform{1, LoadFrame::Local, {0, q, 0}}}}).bar_equiv[0];
  // Propped cantilever: qL²/8 at the kept end, 5qL/8 and 3qL/8 shears.
  EXPECT_EQ(f[11], 0.0);
  EXPECT_NEAR(f[5], q * l * l / 8.0, 1e-12);
  EXPECT_NEAR(f[1], 5.0 * q * l / 8.0, 1e-12);
  EXPECT_NEAR(f[7], 3.0 * q * l / 8.0, 1e-12);
}

TEST(LoadVectorsTest, ThermalCurvaturesFollowTheFibreStrain) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(5, 0, 0);
  const double e = 2e11, alpha = 1.2e-5;
  b.material(e, 0.3, std::nullopt, alpha);
  const brq_model::Props p = rect_props(0.02, 3e-5, 2e-4, 1e-4);
  b.section(p);
  b.bar(1, 2);
  const Assembled a(b.model);
  struct Case {
    const char* name;
    ld::Thermal load;
    std::vector<std::pair<std::size_t, double>> entries;  // the non-zero bar_equiv entries
  };
  // Fibre strain u′ − z·w″ − y·v″ = α·(dt + gy·y + gz·z): w″ = −α·gz, v″ = −α·gy.
  const Case cases[] = {
      {"uniform", {1, 10.0, 0.0, 0.0}, {{0, -e * p.sx * alpha * 10.0}, {6, e * p.sx * alpha * 10.0}}},
      {"gradient along y", {1, 0.0, 3.0, 0.0}, {{5, e * p.iz * alpha * 3.0}, {11, -e * p.iz * alpha * 3.0}}},
      {"gradient along z", {1, 0.0, 0.0, 4.0}, {{4, -e * p.iy * alpha * 4.0}, {10, e * p.iy * alpha * 4.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto f = a.loads({1, std::nullopt, {c.load}}).bar_equiv[0];
    brq_elements::Vec12 want{};
    for (const auto& [k, v] : c.entries) want[k] = v;
    for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(f[k], want[k], 1e-9 * std::abs(c.entries[0].second)) << k;
  }
  // Without a thermal coefficient the load does nothing.
  ModelBuilder cold = b;
  cold.model.materials[0].alpha_temp.reset();
  const Assembled c(cold.model);
  EXPECT_EQ(c.loads({1, std::nullopt, {ld::Thermal{1, 10.0, 3.0, 4.0}}}).bar_equiv[0], brq_elements::Vec12{});
}

// A varying section whose stations are equal must give the constant section's loads: the
// 8-point rule and the closed forms agree. So must one that leaves out the properties a plane
// frame or a grillage does not use (0 at every station): the plane without rigidity carries
// nothing, with no 0/0 in the free-end displacement of the other.
TEST(LoadVectorsTest, VaryingSectionRuleMatchesClosedForms) {
  const brq_model::Load loads[] = {
      ld::ImposedStrain{1, 1e-4, 2e-4, -3e-4, 4e-4},
      ld::ImposedStrainLinear{1, 0.1, 0.8, {1e-4, 0, 2e-4, 0}, {0, 3e-4, 0, -1e-4}},
      ld::ImposedStrainParabolic{1, {1e-4, 0, 2e-4, 0}, {0, 3e-4, 0, -1e-4}, {2e-4, 1e-4, -1e-4, 3e-4}},
      ld::Dislocation{1, 0.3, {1e-3, 2e-3, -3e-3, 4e-3}},
      ld::ShearDislocation{1, 0.6, 1e-3, -2e-3},
      ld::Thermal{1, 20.0, 5.0, -8.0},
      ld::SelfWeight{{1.0, -2.0, -9.81}},
      ld::BarUniform{1, LoadFrame::Local, {1.0, -2.0, 3.0}},
      ld::BarLinear{1, LoadFrame::Local, {1.0, 2.0, -1.0}, {-2.0, 0.5, 4.0}, 0.2, 0.7},
      ld::BarParabolic{1, LoadFrame::Local, {1.0, 0.0, 2.0}, {0.0, -3.0, 1.0}, {2.0, 1.0, -1.0}},
      ld::BarConcentrated{1, LoadFrame::Local, 0.35, {5.0, -4.0, 3.0}},
  };
  const auto build = [](brq_model::SectionKind kind) {
    ModelBuilder b;
    b.node(0, 0, 0);
    b.node(3, 1, 2);
    b.material(2e11, 0.3, 7850.0, 1e-5);
    b.section(std::move(kind));
    b.bar(1, 2);
    return b;
  };
  // Shear areas in both planes: the plane without rigidity must not keep its shear flexibility.
  const auto sheared = [](brq_model::Props p) {
    p.sy = 0.015;
    p.sz = 0.012;
    return p;
  };
  const struct {
    const char* what;
    brq_model::Props p;
  } property_sets[] = {{"every property", rect_props(0.02, 3e-5, 2e-4, 1e-4)},
                       {"plane's alone", rect_props(0.02, 0.0, 0.0, 1e-4)},
                       {"grill's alone", rect_props(0.0, 3e-5, 2e-4, 0.0)},
                       {"plane's alone, sheared", sheared(rect_props(0.02, 0.0, 0.0, 1e-4))},
                       {"grill's alone, sheared", sheared(rect_props(0.0, 3e-5, 2e-4, 0.0))}};
  for (const auto& set : property_sets) {
    const brq_model::Props& p = set.p;
    const ModelBuilder constant = build(brq_model::SectionConstant{p});
    const ModelBuilder lin = build(brq_model::SectionVarLin{p, p, 'y'});
    const ModelBuilder para = build(brq_model::SectionVarPara{p, p, p});
    const Assembled ac(constant.model), al(lin.model), ap(para.model);
    for (const auto& load : loads) {
      SCOPED_TRACE(std::string(set.what) + ", " + brq_model::load_kind_name(load));
      const auto fc = ac.loads({1, std::nullopt, {load}}).bar_equiv[0];
      const auto fl = al.loads({1, std::nullopt, {load}}).bar_equiv[0];
      const auto fp = ap.loads({1, std::nullopt, {load}}).bar_equiv[0];
      double scale = 0.0;  // 0 only for the weight of a section without area: then exactly 0
      for (double v : fc) scale = std::max(scale, std::abs(v));
      for (std::size_t k = 0; k < 12; ++k) {
        EXPECT_NEAR(fl[k], fc[k], 1e-9 * scale) << k;
        EXPECT_NEAR(fp[k], fc[k], 1e-9 * scale) << k;
      }
    }
  }
}

TEST(LoadVectorsTest, SupportFrameTurnsTheRightHandSideOnly) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(3, 0, 0);
  b.material();
  b.section(rect_props());
  b.bar(1, 2);
  b.fixed(1);
  b.support(2, {false, false, true, false, false, false}, brq_model::SupportRigid{}, std::numbers::pi / 2);
  const Assembled a(b.model);
  const double f = 7.0;
  const LoadVectors lv = a.loads({1, std::nullopt, {ld::NodalForce{2, {f, 0, 0, 0, 0, 0}}}});
  EXPECT_EQ(lv.full[6], f);
  EXPECT_NEAR(lv.rhs[*a.dofs.equation(6)], 0.0, 1e-15);
  EXPECT_NEAR(lv.rhs[*a.dofs.equation(7)], -f, 1e-15);
}

// Loads reaching the bars out of bar order, one bar twice, one pair cancelling on a released bar,
// one bar with rigid offsets and one unloaded: each loaded bar's entry is the sum of its loads
// in list order, listed once and by position; the cancelled and the unloaded bars are not
// listed, and the array over every bar reads the list with zeros elsewhere.
TEST(LoadVectorsTest, CompactListHoldsTheLoadedBarsSums) {
  ModelBuilder b;
  for (int i = 0; i < 5; ++i) b.node(3.0 * i, 0.5 * i, 0);
  b.material();
  b.section(rect_props());
  b.bar(1, 2);
  b.bar(2, 3).releases.rz_ex = true;
  brq_model::Bar& offset = b.bar(3, 4);
  offset.ecc_or = brq_model::Vec3{0, 0, 0.4};
  offset.ecc_ex = brq_model::Vec3{0, 0.1, 0.4};
  b.bar(4, 5);
  b.fixed(1);
  const Assembled a(b.model);
  const std::vector<brq_model::Load> loads = {
      ld::BarUniform{3, LoadFrame::Global, {0, 0, -4}},
      ld::BarConcentrated{1, LoadFrame::Global, 0.3, {0, 1, -7}},
      ld::BarUniform{2, LoadFrame::Local, {0, 2, -3}},
      ld::BarLinear{3, LoadFrame::Local, {1, 0, -2}, {0, 3, -5}, 0.2, 0.7},
      ld::BarUniform{2, LoadFrame::Local, {0, -2, 3}},
  };
  const CompactLoadVectors compact = assemble_loads_compact({1, std::nullopt, loads}, a.index, a.bars, a.dofs, a.rotations);
  // Each load alone, summed per bar in list order from zero.
  std::vector<brq_elements::Vec12> sums(a.bars.size());
  for (const brq_model::Load& load : loads) {
    const LoadVectors alone = a.loads({1, std::nullopt, {load}});
    for (std::size_t bar = 0; bar < sums.size(); ++bar)
      for (std::size_t k = 0; k < 12; ++k) sums[bar][k] += alone.bar_equiv[bar][k];
  }
  ASSERT_EQ(compact.loaded_bars.size(), 2u);
  EXPECT_EQ(compact.loaded_bars[0].bar, 0u);
  EXPECT_EQ(compact.loaded_bars[0].forces, sums[0]);
  EXPECT_EQ(compact.loaded_bars[1].bar, 2u);
  EXPECT_EQ(compact.loaded_bars[1].forces, sums[2]);
  EXPECT_TRUE(compact.vectors.bar_equiv.empty());

  const LoadVectors dense = a.loads({1, std::nullopt, loads});
  EXPECT_EQ(dense.bar_equiv, (std::vector<brq_elements::Vec12>{sums[0], {}, sums[2], {}}));
  EXPECT_EQ(dense.full, compact.vectors.full);
  EXPECT_EQ(dense.rhs, compact.vectors.rhs);
  ASSERT_EQ(compact.vectors.released_loads.size(), 1u);
  EXPECT_EQ(compact.vectors.released_loads[0].bar, 1u);

  const CompactLoadVectors none = assemble_loads_compact({2, std::nullopt, {}}, a.index, a.bars, a.dofs, a.rotations);
  EXPECT_TRUE(none.loaded_bars.empty());
  EXPECT_EQ(none.vectors.full, std::vector<double>(30, 0.0));
}

TEST(LoadVectorsTest, SupportDisplacementsAreListedAndMovedToTheRightHandSide) {
  ModelBuilder b = clamped_line(3.0);
  b.support(3, {false, false, true, false, true, false});
  const Assembled a(b.model);
  ld::SupportDisp first{3, {}};
  first.disp[2] = -0.01;
  ld::SupportDisp second{3, {}};
  second.disp[2] = -0.02;  // replaces the first value
  second.disp[4] = 0.003;
  const LoadVectors lv = a.loads({1, std::nullopt, {first, second}});
  const std::vector<std::pair<std::size_t, double>> listed = {{14, -0.01}, {14, -0.02}, {16, 0.003}};
  EXPECT_EQ(lv.prescribed, listed);
  EXPECT_EQ(lv.full, std::vector<double>(18, 0.0));
  // rhs = −K_fp·u_p with the last value of each component.
  Eigen::VectorXd up = Eigen::VectorXd::Zero(12);
  up(8) = -0.02;
  up(10) = 0.003;
  const Eigen::VectorXd coupling = dense(*a.bars[1].k_global) * up;
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(lv.rhs[*a.dofs.equation(6 + i)], -coupling(static_cast<Eigen::Index>(i)), 1e-6);
  for (std::size_t i : {12u, 13u, 15u, 17u})
    EXPECT_NEAR(lv.rhs[*a.dofs.equation(i)], -coupling(static_cast<Eigen::Index>(i - 6)), 1e-6);
}

TEST(LoadVectorsTest, ErrorsNameTheFirstBadLoad) {
  struct Case {
    brq_model::Load load;
    const char* text;
  };
  ld::SupportDisp free_disp{2, {}};
  free_disp.disp[3] = 0.1;
  const Case cases[] = {
      {ld::NodalForce{9, {}}, "bad reference: load node 9"},
      {ld::BarUniform{9, LoadFrame::Global, {}}, "bad reference: load bar 9"},
      {ld::BarLinear{9, LoadFrame::Global, {}, {}, 0, 1}, "bad reference: load bar 9"},
      {ld::BarParabolic{9, LoadFrame::Global, {}, {}, {}}, "bad reference: load bar 9"},
      {ld::ImposedStrain{9}, "bad reference: defor bar 9"},
      {ld::ImposedStrainLinear{9}, "bad reference: defor-lin bar 9"},
      {ld::ImposedStrainParabolic{9}, "bad reference: defor-para bar 9"},
      {ld::Dislocation{9}, "bad reference: dislocation bar 9"},
      {ld::ShearDislocation{9}, "bad reference: shear-dislocation bar 9"},
      {ld::SupportDisp{9, {}}, "bad reference: load node 9"},
      {ld::Thermal{9}, "bad reference: thermal bar 9"},
      {ld::BarConcentrated{9, LoadFrame::Global, 0.5, {}}, "bad reference: load bar 9"},
      {free_disp, "unsupported: imposed displacement on a free DOF (node 2 comp 3); block it with a support"},
  };
  LoadBench bench([](ModelBuilder&, brq_model::Bar&) {});
  const Assembled a(bench.b.model);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // A good load before and a bad bar load after: the first bad one is reported.
      a.loads({1, std::nullopt, {ld::NodalForce{1, {}}, c.load, ld::Thermal{8}}});
      ADD_FAILURE() << "no error";
    } catch (const AssemblyError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

// Finite loads whose sums or products pass the largest double are named where they pass it, not
// left to reach the solve: the nodal sum, a bar's end forces alone or summed over the case, the
// bar loads meeting at a node, the turn into a support frame and the pull of settlements.
TEST(LoadVectorsTest, OverflowIsNamedWhereItIsBorn) {
  constexpr double big = 1e308;
  struct Case {
    const char* name;
    std::vector<brq_model::Load> loads;
    const char* text;
  };
  ld::SupportDisp settlement{1, {}};
  settlement.disp[2] = 1e303;
  const Case cases[] = {
      {"nodal forces", {ld::NodalForce{3, {big}}, ld::NodalForce{3, {big}}},
       "overflow: load case 7: the loads at node 3 sum past the largest finite number (fx)"},
      {"one bar load", {ld::BarUniform{1, LoadFrame::Global, {0.0, 0.0, big}}},
       "overflow: load case 7: the loads on bar 1 give end forces past the largest finite number"},
      {"two loads on a bar", {ld::BarUniform{1, LoadFrame::Global, {0.0, 0.0, 0.46 * big}},
                              ld::BarUniform{1, LoadFrame::Global, {0.0, 0.0, 0.46 * big}}},
       "overflow: load case 7: the loads on bar 1 give end forces past the largest finite number"},
      {"bar loads at a node", {ld::BarUniform{1, LoadFrame::Global, {0.0, 0.0, 0.46 * big}},
                               ld::BarUniform{2, LoadFrame::Global, {0.0, 0.0, 0.46 * big}}},
       "overflow: load case 7: the loads on bar 2 take the loads at node 2 past the largest finite number (fz)"},
      {"support frame", {ld::NodalForce{3, {1.3 * big, 1.3 * big}}},
       "overflow: load case 7: the loads at node 3 pass the largest finite number in its support frame (fx)"},
      {"settlement", {settlement},
       "overflow: load case 7: the support displacements, through bar 1, load node 2 past the largest finite "
       "number (fz)"},
  };
  // Bars 1 and 2 along X, 4 m each; node 1 clamped; node 3 in a support frame turned by 45°.
  ModelBuilder b = clamped_line(4.0);
  b.support(3, kFree, brq_model::SupportRigid{}, std::numbers::pi / 4);
  const Assembled a(b.model);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      a.loads({7, std::nullopt, c.loads});
      ADD_FAILURE() << "no error";
    } catch (const AssemblyError& e) {
      EXPECT_EQ(e.kind(), AssemblyError::Kind::Overflow);
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  // Below the largest double the same loads assemble.
  EXPECT_NO_THROW(a.loads({7, std::nullopt, {ld::NodalForce{3, {0.5 * big}}, ld::NodalForce{3, {0.4 * big}}}}));
}

}  // namespace
}  // namespace brq_assembly::test
