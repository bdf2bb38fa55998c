// Per-bar records: references, frames and stiffness through releases, offsets, soil and support
// frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "brq_elements/stiffness.hpp"
#include "brq_model/section_variation.hpp"
#include "brq_testing/thread_count.hpp"
#include "model_fixture.hpp"

namespace brq_assembly::test {
namespace {

// A rigid motion of the bar's two nodes (translation t and small rotation w about the global
// origin), in each node's support frame.
Eigen::VectorXd rigid_motion(const brq_model::Model& m, const BarKinematics& bar, const NodeRotations& rot,
                             const Eigen::Vector3d& t, const Eigen::Vector3d& w) {
  Eigen::VectorXd d(12);
  const std::size_t nodes[2] = {bar.node_or, bar.node_ex};
  for (int e = 0; e < 2; ++e) {
    const auto& p = m.nodes[nodes[e]].pos;
    Eigen::VectorXd g(6);
    g.head<3>() = t + w.cross(Eigen::Vector3d(p.x, p.y, p.z));
    g.tail<3>() = w;
    if (rot[nodes[e]]) {
      Eigen::Matrix<double, 6, 6> r;
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) r(i, j) = (*rot[nodes[e]])[6 * i + j];
      g = r.transpose() * g;  // global to support frame
    }
    d.segment(6 * e, 6) = g;
  }
  return d;
}

TEST(BarKinematicsTest, GlobalStiffnessHasRigidMotionsAsNullSpace) {
  struct Variant {
    const char* name;
    void (*edit)(brq_model::Bar&, ModelBuilder&);
  };
  const Variant variants[] = {
      {"plain", [](brq_model::Bar&, ModelBuilder&) {}},
      {"rolled", [](brq_model::Bar& bar, ModelBuilder&) { bar.beta = 0.7; }},
      // Equal offsets move the whole chord: the element's rigid motions stay rigid.
      {"offset ends", [](brq_model::Bar& bar, ModelBuilder&) {
         bar.ecc_or = brq_model::Vec3{0.1, -0.2, 0.3};
         bar.ecc_ex = brq_model::Vec3{0.1, -0.2, 0.3};
       }},
      {"released", [](brq_model::Bar& bar, ModelBuilder&) { bar.releases = {true, true, false, true}; }},
      {"support frames", [](brq_model::Bar&, ModelBuilder& b) {
         b.support(1, kFree, brq_model::SupportRigid{}, 0.4);
         b.support(2, kFree, brq_model::SupportRigid{}, -1.1);
       }},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    ModelBuilder b;
    b.node(1, 2, 3);
    b.node(4, 6, 5);
    b.material();
    b.section(rect_props());
    v.edit(b.bar(1, 2), b);
    const auto index = brq_model::build_index(b.model);
    const auto rot = node_rotations(b.model, index);
    const auto kin = bar_kinematics(b.model, index, rot);
    ASSERT_EQ(kin.size(), 1u);
    const Eigen::MatrixXd k = dense(*kin[0].k_global);
    EXPECT_LT((k - k.transpose()).norm(), 1e-9 * k.norm());
    for (const auto& [t, w] : {std::pair{Eigen::Vector3d(1, 0, 0), Eigen::Vector3d(0, 0, 0)},
                               std::pair{Eigen::Vector3d(0, 1, -2), Eigen::Vector3d(0, 0, 0)},
                               std::pair{Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(1, 0, 0)},
                               std::pair{Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(0.3, -1, 0.5)}}) {
      const Eigen::VectorXd d = rigid_motion(b.model, kin[0], rot, t, w);
      EXPECT_LT((k * d).norm(), 1e-9 * k.norm() * d.norm());
    }
  }
}

// The elastic span runs between the two offset ends: offsets that differ across the bar or lie
// along it leave the six rigid motions free of strain, and the length is the ends' distance.
TEST(BarKinematicsTest, OffsetEndsThatDifferBoundTheElasticSpan) {
  struct Variant {
    const char* name;
    brq_model::Vec3 node_ex;
    std::optional<brq_model::Vec3> ecc_or, ecc_ex;
    bool released;
  };
  const Variant variants[] = {
      {"haunch", {10, 0, 0}, brq_model::Vec3{0, 0.2, 0.5}, brq_model::Vec3{0, -0.1, 0.5}, false},
      {"haunch, released", {10, 0, 0}, brq_model::Vec3{0, 0.2, 0.5}, brq_model::Vec3{0, -0.1, 0.5}, true},
      {"along the axis", {3, 0, 0}, std::nullopt, brq_model::Vec3{1, 0, 0}, false},
      {"skew bar, one end", {2, -1, 1.5}, brq_model::Vec3{0.3, 0.4, -0.2}, std::nullopt, false},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    ModelBuilder b;
    b.node(0, 0, 0);
    b.node(v.node_ex.x, v.node_ex.y, v.node_ex.z);
    b.material();
    b.section(rect_props());
    brq_model::Bar& bar = b.bar(1, 2);
    bar.ecc_or = v.ecc_or;
    bar.ecc_ex = v.ecc_ex;
    bar.beta = 0.3;
    if (v.released) bar.releases = {false, true, true, false};
    const auto index = brq_model::build_index(b.model);
    const auto rot = node_rotations(b.model, index);
    const auto kin = bar_kinematics(b.model, index, rot);
    const brq_model::Vec3 e1 = v.ecc_or.value_or(brq_model::Vec3{}), e2 = v.ecc_ex.value_or(brq_model::Vec3{});
    const Eigen::Vector3d span(v.node_ex.x + e2.x - e1.x, v.node_ex.y + e2.y - e1.y, v.node_ex.z + e2.z - e1.z);
    EXPECT_NEAR(kin[0].length, span.norm(), 1e-15 * span.norm());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(kin[0].frame[i], span[i] / span.norm(), 1e-15);
    const Eigen::MatrixXd k = dense(*kin[0].k_global);
    for (int m = 0; m < 6; ++m) {
      Eigen::Vector3d t = Eigen::Vector3d::Zero(), w = Eigen::Vector3d::Zero();
      (m < 3 ? t : w)[m % 3] = 1.0;
      const Eigen::VectorXd r = rigid_motion(b.model, kin[0], rot, t, w);
      EXPECT_LT((k * r).norm(), 1e-12 * k.norm() * r.norm()) << "motion " << m;
    }
  }
}

// Equal offsets move the span without changing it: the chord, and so the length, axes and
// stiffness in local axes, are those of the bar without offsets to the bit.
TEST(BarKinematicsTest, EqualOffsetsKeepTheNodeChordBits) {
  ModelBuilder b;
  b.node(0.1, 0.3, 0.7);
  b.node(4.3, -1.9, 2.2);
  b.material();
  b.section(rect_props());
  for (int k = 0; k < 3; ++k) b.bar(1, 2).beta = 0.4;
  b.model.bars[1].ecc_or = b.model.bars[1].ecc_ex = brq_model::Vec3{0.3, -0.2, 0.45};
  b.model.bars[2].ecc_ex = brq_model::Vec3{-0.0, 0.0, 0.0};  // one end offset by nothing
  const auto index = brq_model::build_index(b.model);
  const auto kin = bar_kinematics(b.model, index, node_rotations(b.model, index));
  for (std::size_t k : {1, 2}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(std::memcmp(&kin[0].length, &kin[k].length, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(kin[0].frame.data(), kin[k].frame.data(), sizeof(kin[0].frame)), 0);
    EXPECT_EQ(std::memcmp(kin[0].k_local->data(), kin[k].k_local->data(), sizeof(*kin[0].k_local)), 0);
  }
}

TEST(BarKinematicsTest, StoresMaterialAndMidSpanValues) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(0, 0, 4);  // vertical: local y is global Y
  b.material(30e9, 0.25, 2500.0, 1e-5);
  brq_model::Props p0 = rect_props(0.2, 1e-3, 4e-3, 2e-3);
  brq_model::Props p1 = rect_props(0.4, 3e-3, 8e-3, 6e-3);
  b.section(brq_model::SectionVarLin{p0, p1, 'z'});
  b.bar(1, 2);
  const auto index = brq_model::build_index(b.model);
  const auto kin = bar_kinematics(b.model, index, node_rotations(b.model, index));
  const BarKinematics& k = kin[0];
  const brq_model::Props mid = brq_model::props_at(b.model.sections[0].kind, 0.5);
  EXPECT_EQ(k.length, 4.0);
  EXPECT_EQ(k.e, 30e9);
  EXPECT_DOUBLE_EQ(k.g, 30e9 / 2.5);
  EXPECT_EQ(k.rho, 2500.0);
  EXPECT_EQ(k.alpha_temp, 1e-5);
  EXPECT_EQ(k.sx, mid.sx);
  EXPECT_EQ(k.iy, mid.iy);
  EXPECT_EQ(k.iz, mid.iz);
  EXPECT_EQ(k.ix, mid.ix);
  EXPECT_EQ(k.ipol, 0.0);
  EXPECT_EQ(k.frame[3 + 1], 1.0);  // local y = global Y
  EXPECT_FALSE(k.ecc);
  EXPECT_TRUE(k.releases.steps.empty());
}

TEST(BarKinematicsTest, ReleasedEndsHaveZeroRowsAndColumns) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(5, 0, 0);
  b.material();
  b.section(rect_props());
  b.bar(1, 2).releases.rz_ex = true;
  b.bar(2, 1).releases = {true, false, false, true};
  const auto index = brq_model::build_index(b.model);
  const auto kin = bar_kinematics(b.model, index, node_rotations(b.model, index));
  const std::vector<std::vector<std::size_t>> released = {{11}, {4, 11}};
  for (std::size_t bar = 0; bar < 2; ++bar) {
    ASSERT_EQ(kin[bar].releases.steps.size(), released[bar].size());
    for (std::size_t a : released[bar])
      for (std::size_t j = 0; j < 12; ++j) {
        EXPECT_EQ((*kin[bar].k_local)[12 * a + j], 0.0);
        EXPECT_EQ((*kin[bar].k_local)[12 * j + a], 0.0);
      }
  }
  // Propped cantilever about z: 3EI/L at the kept end.
  const double e_iz = 2.1e11 * 1e-4;
  EXPECT_NEAR((*kin[0].k_local)[12 * 5 + 5], 3.0 * e_iz / 5.0, 1e-6 * e_iz);
}

TEST(BarKinematicsTest, SoilZonesReplaceUniformSoil) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(3, 4, 0);
  b.material();
  b.section(rect_props());
  const std::vector<brq_model::SoilZone> zones = {{{1e6, 2e6, 3e6, 4e6}, 2.0}, {{5e6, 6e6, 7e6, 8e6}, 5.0}};
  b.bar(1, 2).soil = brq_model::SoilProps{1e9, 1e9, 1e9, 1e9};
  b.model.bars.back().soil_zones = zones;
  b.bar(1, 2).soil_zones = zones;
  b.bar(1, 2).soil = brq_model::SoilProps{1e6, 2e6, 3e6, 4e6};
  b.bar(1, 2);  // no soil
  const auto index = brq_model::build_index(b.model);
  const auto kin = bar_kinematics(b.model, index, node_rotations(b.model, index));
  EXPECT_EQ(*kin[0].k_global, *kin[1].k_global);
  // The uniform bed: a translation of the whole bar along Z is resisted by kfz·L in total.
  Eigen::VectorXd up = Eigen::VectorXd::Zero(12);
  up(2) = up(8) = 1.0;
  const Eigen::VectorXd bed = (dense(*kin[2].k_global) - dense(*kin[3].k_global)) * up;
  EXPECT_NEAR(bed(2) + bed(8), 3e6 * 5.0, 1e-6);
  EXPECT_NEAR(bed(0) + bed(6), 0.0, 1e-6);
}

TEST(BarKinematicsTest, ReferenceErrorsNameTheFirstBadBar) {
  struct ErrorCase {
    const char* name;
    void (*edit)(brq_model::Model&);
    const char* text;
  };
  const ErrorCase cases[] = {
      {"origin node", [](brq_model::Model& m) { m.bars[1].n1 = 77; }, "bad reference: bar 2 node 77"},
      {"extremity node", [](brq_model::Model& m) { m.bars[1].n2 = 78; }, "bad reference: bar 2 node 78"},
      {"section", [](brq_model::Model& m) { m.bars[1].section = 9; }, "bad reference: bar 2 section"},
      {"material", [](brq_model::Model& m) { m.bars[1].material = 9; }, "bad reference: bar 2 material"},
      {"coincident nodes", [](brq_model::Model& m) { m.bars[1].n2 = m.bars[1].n1; },
       "bad reference: bar 2: bar has zero length"},
      {"first bad bar wins", [](brq_model::Model& m) {
         m.bars[2].material = 9;
         m.bars[1].section = 9;
       },
       "bad reference: bar 2 section"},
      {"node checked before section", [](brq_model::Model& m) {
         m.bars[1].section = 9;
         m.bars[1].n2 = 55;
       },
       "bad reference: bar 2 node 55"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelBuilder b;
    b.node(0, 0, 0);
    b.node(1, 0, 0);
    b.node(1, 1, 0);
    b.material();
    b.section(rect_props());
    b.bar(1, 2);
    b.bar(2, 3);
    b.bar(3, 1);
    c.edit(b.model);
    const auto index = brq_model::build_index(b.model);
    try {
      bar_kinematics(b.model, index, node_rotations(b.model, index));
      ADD_FAILURE() << "no error";
    } catch (const AssemblyError& e) {
      EXPECT_EQ(e.kind(), AssemblyError::Kind::BadReference);
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

// Bars that agree on section, material and length bit for bit share one local matrix; any other
// bar has its own, and every bar's matrix is the one computed from its own values.
TEST(BarKinematicsTest, EqualBarsShareTheirLocalMatrix) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(3, 0, 0);
  b.node(6, 0, 0);
  b.node(9, 0, 0);
  b.node(std::nextafter(12.0, 13.0), 0, 0);
  const Id steel = b.material();
  const Id concrete = b.material(3.4e10, 0.2);
  const Id deck = b.section(rect_props());
  const Id beam = b.section(rect_props(0.3));
  b.bar(1, 2, deck, steel);
  struct Case {
    const char* name;
    Id n1, n2, section, material;
    void (*edit)(brq_model::Bar&);
    bool shared;  // with bar 0
  };
  const auto none = [](brq_model::Bar&) {};
  const Case cases[] = {
      {"same section, material and length", 2, 3, deck, steel, none, true},
      {"on a bed (kept out of the local matrix)", 3, 4, deck, steel,
       [](brq_model::Bar& bar) { bar.soil = brq_model::SoilProps{1e6, 2e6, 3e6, 4e6}; }, true},
      {"another material", 2, 3, deck, concrete, none, false},
      {"another section", 2, 3, beam, steel, none, false},
      {"one ulp longer", 4, 5, deck, steel, none, false},
      {"a released end", 2, 3, deck, steel, [](brq_model::Bar& bar) { bar.releases.rz_ex = true; }, false},
  };
  for (const Case& c : cases) c.edit(b.bar(c.n1, c.n2, c.section, c.material));
  const auto index = brq_model::build_index(b.model);
  const auto kin = bar_kinematics(b.model, index, node_rotations(b.model, index));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].name);
    const BarKinematics& bar = kin[k + 1];
    EXPECT_EQ(bar.k_local == kin[0].k_local, cases[k].shared);
    if (b.model.bars[k + 1].releases.rz_ex) continue;
    const brq_elements::Mat12 own = brq_elements::local_stiffness(*bar.section, bar.e, bar.g, bar.length);
    EXPECT_EQ(std::memcmp(own.data(), bar.k_local->data(), sizeof own), 0);
  }
}

// The static solve drops the global matrices once read: a later read says so.
TEST(BarKinematicsTest, ReleasedGlobalMatricesAreNotRead) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(3, 0, 0);
  b.material();
  b.section(rect_props());
  b.bar(1, 2);
  const auto index = brq_model::build_index(b.model);
  auto kin = bar_kinematics(b.model, index, node_rotations(b.model, index));
  const std::vector<BarKinematics> copy = kin;
  release_global_stiffness(kin);
  EXPECT_THROW(global_matrix(kin[0]), std::logic_error);
  EXPECT_THROW(assemble_stiffness(kin, DofMap::build(b.model, index), {}), std::logic_error);
  // A copy taken before keeps them.
  EXPECT_EQ(&global_matrix(copy[0]), copy[0].k_global.get());
}

TEST(BarKinematicsTest, ResultDoesNotDependOnThreadCount) {
  ModelBuilder b;
  for (int i = 0; i <= 300; ++i) b.node(i, 0.1 * i, std::sin(0.05 * i));
  b.material();
  b.section(brq_model::SectionVarPara{rect_props(0.3), rect_props(0.2), rect_props(0.35)});
  for (Id i = 1; i <= 300; ++i) b.bar(i, i + 1).releases.rz_ex = (i % 3 == 0);
  const auto index = brq_model::build_index(b.model);
  const auto rot = node_rotations(b.model, index);
  const auto records = bar_kinematics(b.model, index, rot);
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].bar, i);
  const auto same_stiffness = [](const std::vector<BarKinematics>& x, const std::vector<BarKinematics>& y) {
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (x[i].bar != y[i].bar || !brq_testing::SameBits{}(*x[i].k_global, *y[i].k_global)) return false;
    return true;
  };
  EXPECT_TRUE(brq_testing::same_on_any_thread_count([&] { return bar_kinematics(b.model, index, rot); }, same_stiffness));
}

}  // namespace
}  // namespace brq_assembly::test
