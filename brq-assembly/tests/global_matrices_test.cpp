// Springs, global stiffness, geometric stiffness and mass.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "brq_testing/thread_count.hpp"
#include "model_fixture.hpp"

namespace brq_assembly::test {
namespace {

TEST(ElasticSpringsTest, TripletsPerSupportKind) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(1, 0, 0);
  brq_model::SupportElasticDiag diag;
  diag.stiffness = {5.0, std::nullopt, 0.0, std::nullopt, std::nullopt, 7.0};
  b.support(2, kFree, diag);
  b.support(1, kAll);  // rigid: nothing
  brq_model::SupportElasticFull full;
  // K00 = 1, K10 = 2, K11 = 3, K55 = 4, K53 = 6; all others 0.
  full.packed[0] = 1.0;
  full.packed[1] = 2.0;
  full.packed[6] = 3.0;
  full.packed[17] = 6.0;
  full.packed[20] = 4.0;
  b.support(1, kFree, full);
  brq_model::SupportUnilateral uni;
  uni.signs[2] = 1.0;
  b.support(1, {false, false, true, false, false, false}, uni);
  const auto springs = elastic_springs(b.model, brq_model::build_index(b.model));
  const std::vector<SpringTriplet> expected = {
      {6, 6, 5.0}, {8, 8, 0.0}, {11, 11, 7.0},                      // diag on node 2, zero kept
      {0, 0, 1.0}, {0, 1, 2.0}, {1, 0, 2.0}, {1, 1, 3.0},           // full on node 1, row by row
      {3, 5, 6.0}, {5, 3, 6.0}, {5, 5, 4.0}};
  EXPECT_EQ(springs, expected);
}

TEST(ElasticSpringsTest, UnknownNodeOnlyForElasticKinds) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.support(9, kAll);  // rigid supports are not looked up here
  EXPECT_TRUE(elastic_springs(b.model, brq_model::build_index(b.model)).empty());
  b.support(8, kFree, brq_model::SupportElasticDiag{});
  try {
    elastic_springs(b.model, brq_model::build_index(b.model));
    ADD_FAILURE() << "no error";
  } catch (const AssemblyError& e) {
    EXPECT_STREQ(e.what(), "bad reference: support node 8");
  }
}

// A portal frame with a released beam end, an offset column, a rotated base and springs.
ModelBuilder portal() {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(0, 0, 4);
  b.node(6, 0, 4);
  b.node(6, 0, 0);
  b.node(6, 5, 4);
  b.material();
  b.section(rect_props());
  b.bar(1, 2);
  b.bar(2, 3).releases.rz_ex = true;
  b.bar(3, 4).ecc_or = brq_model::Vec3{0.0, 0.2, 0.0};
  b.bar(3, 5).beta = 0.3;
  b.fixed(1);
  b.support(4, {true, true, true, false, false, false}, brq_model::SupportRigid{}, 0.5);
  brq_model::SupportElasticDiag diag;
  diag.stiffness = {1e6, 2e6, 0.0, std::nullopt, std::nullopt, std::nullopt};
  b.support(5, kFree, diag);
  brq_model::SupportElasticDiag to_blocked;  // spring on a blocked component: left out
  to_blocked.stiffness[0] = 3e6;
  b.support(4, kFree, to_blocked);
  return b;
}

// The reference: every k_global entry and spring added into a dense matrix.
Eigen::MatrixXd dense_reference(const Assembled& a) {
  const auto n = static_cast<Eigen::Index>(a.dofs.n_free);
  Eigen::MatrixXd k = Eigen::MatrixXd::Zero(n, n);
  for (const auto& bar : a.bars) {
    std::size_t full[12];
    for (std::size_t i = 0; i < 6; ++i) {
      full[i] = 6 * bar.node_or + i;
      full[6 + i] = 6 * bar.node_ex + i;
    }
    for (std::size_t i = 0; i < 12; ++i)
      for (std::size_t j = 0; j < 12; ++j) {
        const auto r = a.dofs.equation(full[i]);
        const auto c = a.dofs.equation(full[j]);
        if (r && c) k(static_cast<Eigen::Index>(*r), static_cast<Eigen::Index>(*c)) += (*bar.k_global)[12 * i + j];
      }
  }
  for (const auto& s : a.springs) {
    const auto r = a.dofs.equation(s.row);
    const auto c = a.dofs.equation(s.col);
    if (r && c) k(static_cast<Eigen::Index>(*r), static_cast<Eigen::Index>(*c)) += s.k;
  }
  return k;
}

void expect_well_formed(const brq_solver::CscMatrix& m) {
  ASSERT_EQ(m.colptr.size(), m.n + 1);
  EXPECT_EQ(m.colptr[0], 0u);
  ASSERT_EQ(m.rowind.size(), m.colptr[m.n]);
  ASSERT_EQ(m.values.size(), m.colptr[m.n]);
  for (std::size_t j = 0; j < m.n; ++j)
    for (std::size_t p = m.colptr[j]; p < m.colptr[j + 1]; ++p) {
      EXPECT_LT(m.rowind[p], m.n);
      if (p > m.colptr[j]) {
        EXPECT_LT(m.rowind[p - 1], m.rowind[p]) << "column " << j;
      }
    }
}

TEST(StiffnessAssemblyTest, PortalFrameMatchesDenseSumAndIsSymmetric) {
  const ModelBuilder b = portal();
  const Assembled a(b.model);
  expect_well_formed(a.k);
  ASSERT_EQ(a.k.n, a.dofs.n_free);
  const Eigen::MatrixXd k = dense(a.k);
  const Eigen::MatrixXd ref = dense_reference(a);
  EXPECT_LT((k - ref).norm(), 1e-12 * ref.norm());
  EXPECT_LT((k - k.transpose()).norm(), 1e-9 * k.norm());
  // Supported well enough to be positive definite.
  EXPECT_EQ(Eigen::LLT<Eigen::MatrixXd>(k).info(), Eigen::Success);
  // Every stored entry is a structural non-zero of the reference (no stray pattern).
  for (std::size_t j = 0; j < a.k.n; ++j)
    for (std::size_t p = a.k.colptr[j]; p < a.k.colptr[j + 1]; ++p)
      EXPECT_NE(ref(static_cast<Eigen::Index>(a.k.rowind[p]), static_cast<Eigen::Index>(j)), 0.0);
}

bool has_entry(const brq_solver::CscMatrix& m, std::size_t row, std::size_t col) {
  const auto first = m.rowind.begin() + static_cast<std::ptrdiff_t>(m.colptr[col]);
  const auto last = m.rowind.begin() + static_cast<std::ptrdiff_t>(m.colptr[col + 1]);
  return std::binary_search(first, last, row);
}

double entry(const brq_solver::CscMatrix& m, std::size_t row, std::size_t col) {
  for (std::size_t p = m.colptr[col]; p < m.colptr[col + 1]; ++p)
    if (m.rowind[p] == row) return m.values[p];
  return 0.0;
}

// A bar without torsion stiffness leaves rx out of the pattern: springs there show what is kept.
TEST(StiffnessAssemblyTest, ZeroSpringsDroppedCancellingSumsKept) {
  struct Case {
    const char* name;
    std::vector<double> rx_springs;  // ElasticDiag supports on node 2, rx component
    bool in_pattern;
    double value;
  };
  const Case cases[] = {
      {"no spring", {}, false, 0.0},
      {"zero spring", {0.0}, false, 0.0},
      {"one spring", {4.0}, true, 4.0},
      {"springs that cancel", {5.0, -5.0}, true, 0.0},
      {"summed in order", {1e16, 1.0, -1e16}, true, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelBuilder b;
    b.node(0, 0, 0);
    b.node(2, 0, 0);
    b.material();
    b.section(rect_props(0.02, 0.0));
    b.bar(1, 2);
    b.fixed(1);
    for (double k : c.rx_springs) {
      brq_model::SupportElasticDiag d;
      d.stiffness[3] = k;
      b.support(2, kFree, d);
    }
    const Assembled a(b.model);
    const std::size_t rx = *a.dofs.equation(6 + 3);
    EXPECT_EQ(has_entry(a.k, rx, rx), c.in_pattern);
    EXPECT_EQ(entry(a.k, rx, rx), c.value);
  }
}

// Large enough (about 21k bars) for the sparse build to count and fill in several parts on the
// pool; springs on nodes of the first and last bars must still sum after every bar.
TEST(StiffnessAssemblyTest, ResultDoesNotDependOnThreadCount) {
  ModelBuilder b;
  constexpr Id kLong = 1000, kWide = 11;
  for (Id i = 0; i < kLong; ++i)
    for (Id j = 0; j < kWide; ++j) b.node(double(i), double(j), 0.01 * double(i * j));
  b.material();
  b.section(rect_props());
  for (Id i = 0; i < kLong; ++i)
    for (Id j = 0; j < kWide; ++j) {
      const Id n = kWide * i + j + 1;
      if (i + 1 < kLong) b.bar(n, n + kWide);
      if (j + 1 < kWide) b.bar(n, n + 1);
    }
  for (Id j = 1; j <= kWide; ++j) b.fixed(j);
  brq_model::SupportElasticDiag springs;
  springs.stiffness = {1e5, 2e5, 3e5, std::nullopt, 4e5, std::nullopt};
  for (Id n : {Id{kWide + 1}, Id{kLong * kWide}}) b.support(n, kFree, springs);
  const auto same_matrix = [](const brq_solver::CscMatrix& x, const brq_solver::CscMatrix& y) {
    return x.colptr == y.colptr && x.rowind == y.rowind && x.values == y.values;
  };
  EXPECT_TRUE(brq_testing::same_on_any_thread_count([&] { return Assembled(b.model).k; }, same_matrix));
}

TEST(GeometricAssemblyTest, CompressionGivesThePositiveBlockReleasesCondense) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(3, 0, 0);
  b.node(6, 0, 0);
  b.material();
  b.section(rect_props());
  b.bar(1, 2);
  b.bar(2, 3).releases.rz_ex = true;
  b.support(1, {true, true, true, true, false, false});
  const Assembled a(b.model);
  const double n = -1000.0;  // compression
  const auto kg = assemble_geometric(a.bars, a.dofs, std::vector<double>{n, n}, a.rotations);
  expect_well_formed(kg);
  const Eigen::MatrixXd g = dense(kg);
  EXPECT_LT((g - g.transpose()).norm(), 1e-12 * g.norm());
  // Node 2 dy: 6P/(5L) from the first bar plus the condensed second bar (P = −N = 1000).
  const std::size_t dy2 = *a.dofs.equation(6 + 1);
  const std::size_t dz2 = *a.dofs.equation(6 + 2);
  EXPECT_NEAR(g(static_cast<Eigen::Index>(dz2), static_cast<Eigen::Index>(dz2)), 2 * 6.0 * 1000.0 / 15.0, 1e-9);
  EXPECT_GT(g(static_cast<Eigen::Index>(dy2), static_cast<Eigen::Index>(dy2)), 6.0 * 1000.0 / 15.0);
  // The released extremity rotation carries nothing.
  const std::size_t rz3 = *a.dofs.equation(12 + 5);
  EXPECT_EQ(g.col(static_cast<Eigen::Index>(rz3)).norm(), 0.0);
  // Tension gives the opposite matrix.
  const auto kt = assemble_geometric(a.bars, a.dofs, std::vector<double>{-n, -n}, a.rotations);
  EXPECT_LT((dense(kt) + g).norm(), 1e-12 * g.norm());
  EXPECT_THROW(assemble_geometric(a.bars, a.dofs, std::vector<double>{n}, a.rotations), std::invalid_argument);
}

TEST(MassAssemblyTest, RigidMotionsCarryTheBarMass) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(3, 4, 0);
  b.node(3, 4, 2);
  const double rho = 7850.0;
  b.material(2.1e11, 0.3, rho);
  const brq_model::Props p = rect_props(0.02, 3e-5, 2e-4, 1e-4);
  b.section(p);
  b.bar(1, 2).releases.rz_ex = true;  // releases do not touch the mass
  b.bar(2, 3).ecc_or = brq_model::Vec3{0, 0, 0.5};  // its span, and its mass, starts 0.5 up
  b.support(3, kFree, brq_model::SupportRigid{}, 0.8);
  const Assembled a(b.model);
  const DenseMatrix m = assemble_mass(a.bars, a.dofs, a.rotations);
  ASSERT_EQ(m.n, 18u);
  const Eigen::Map<const Eigen::MatrixXd> mm(m.values.data(), 18, 18);
  EXPECT_LT((mm - mm.transpose()).norm(), 1e-9 * mm.norm());
  const double total = rho * p.sx * (5.0 + 1.5);
  for (int dir = 0; dir < 3; ++dir) {
    SCOPED_TRACE(dir);
    Eigen::VectorXd u = Eigen::VectorXd::Zero(18);
    for (int node = 0; node < 3; ++node) {
      Eigen::Vector3d t = Eigen::Vector3d::Zero();
      t(dir) = 1.0;
      if (node == 2) t = Eigen::AngleAxisd(0.8, Eigen::Vector3d::UnitZ()).inverse() * t;  // support frame
      u.segment(6 * node, 3) = t;
    }
    EXPECT_NEAR(u.dot(mm * u), total, 1e-9 * total);
  }
}

TEST(MassAssemblyTest, MasslessBarsAndTheOrderLimit) {
  ModelBuilder b;
  b.node(0, 0, 0);
  b.node(1, 0, 0);
  b.material();  // no rho
  b.section(rect_props());
  b.bar(1, 2);
  const Assembled a(b.model);
  const DenseMatrix m = assemble_mass(a.bars, a.dofs, a.rotations);
  EXPECT_EQ(m.values, std::vector<double>(144, 0.0));

  ModelBuilder big;
  for (std::size_t i = 0; i <= kMaxDenseMassOrder / 6; ++i) big.node(static_cast<double>(i), 0, 0);
  const brq_model::Index index = brq_model::build_index(big.model);
  const DofMap dofs = DofMap::build(big.model, index);
  try {
    assemble_mass({}, dofs, node_rotations(big.model, index));
    ADD_FAILURE() << "no error";
  } catch (const AssemblyError& e) {
    EXPECT_EQ(e.kind(), AssemblyError::Kind::Unsupported);
    EXPECT_STREQ(e.what(), "unsupported: dense mass matrix of order 20004 exceeds the limit of 20000");
  }
}

// A stiffness entry of finite values that is not finite names what made it: the bar's element,
// its soil bed or its end offsets, or the unknowns where finite matrices and springs sum past the
// largest double. Factorising it would only report a mechanism.
TEST(StiffnessAssemblyTest, OverflowIsNamedWhereItIsBorn) {
  // Bars 1 and 2 along X, 4 m each, node 1 clamped; `change` edits the model.
  const auto model_with = [](const std::function<void(ModelBuilder&)>& change) {
    ModelBuilder b = clamped_line(4.0);
    change(b);
    return b.model;
  };
  const auto coupled_spring = [](ModelBuilder& b) {
    brq_model::SupportElasticFull spring;
    spring.packed[0] = spring.packed[11] = 1.0;  // dx and dz
    spring.packed[2] = 1e308;                    // dz–dx
    b.support(3, kFree, spring);
  };
  struct Case {
    const char* name;
    std::function<void(ModelBuilder&)> change;
    const char* text;
  };
  const Case cases[] = {
      {"element", [](ModelBuilder& b) { b.model.materials[0].e = 1e308; },
       "overflow: bar 1: computing its element stiffness passes the largest finite number (check its length between "
       "its ends, its section and its material)"},
      {"end offsets",
       [](ModelBuilder& b) { b.model.bars[1].ecc_or = b.model.bars[1].ecc_ex = brq_model::Vec3{0.0, 1e200, 0.0}; },
       "overflow: bar 2: its end offsets take its stiffness past the largest finite number"},
      {"soil bed", [](ModelBuilder& b) { b.model.bars[0].soil = brq_model::SoilProps{0.0, 0.0, 1e308, 0.0}; },
       "overflow: bar 1: its soil bed's stiffness passes the largest finite number"},
      {"springs on one unknown",
       [](ModelBuilder& b) {
         for (int k = 0; k < 2; ++k)
           b.support(3, kFree, brq_model::SupportElasticDiag{{std::nullopt, std::nullopt, 1e308}});
       },
       "overflow: the stiffness terms on dz of node 3 sum past the largest finite number"},
      {"springs coupling two unknowns", [&](ModelBuilder& b) {
         coupled_spring(b);
         coupled_spring(b);
       },
       "overflow: the stiffness terms coupling dz of node 3 with dx of node 3 sum past the largest finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const brq_model::Model m = model_with(c.change);
    const Assembled a(m);
    try {
      refuse_overflowed_stiffness(a.k, a.bars, a.dofs, m, a.index);
      ADD_FAILURE() << "no error";
    } catch (const AssemblyError& e) {
      EXPECT_EQ(e.kind(), AssemblyError::Kind::Overflow);
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  // A bar whose overflowing matrix reaches no free unknown puts nothing into the matrix: its model
  // solves as it always did.
  const brq_model::Model held = model_with([](ModelBuilder& b) {
    b.model.bars[0].material = b.material(1e308);
    b.fixed(2);
  });
  const Assembled a(held);
  EXPECT_NO_THROW(refuse_overflowed_stiffness(a.k, a.bars, a.dofs, held, a.index));
}

}  // namespace
}  // namespace brq_assembly::test
