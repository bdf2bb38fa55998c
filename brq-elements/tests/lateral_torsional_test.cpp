#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <Eigen/Dense>

#include "brq_elements/lateral_torsional.hpp"

namespace {

using namespace brq_elements;

Eigen::Matrix<double, 8, 8> to_eigen(const Mat8& m) {
  return Eigen::Map<const Eigen::Matrix<double, 8, 8, Eigen::RowMajor>>(m.data());
}

TEST(LateralTorsional, ElasticStiffnessEntries) {
  const double ei = 3e6, gj = 2e5, eiw = 7e4, l = 2.0;
  const Mat8 k = ltb_elastic_stiffness(ei, gj, eiw, l);
  const double l3 = l * l * l;
  struct Entry {
    int i, j;
    double value;
  };
  const Entry entries[] = {
      {0, 0, 12 * ei / l3},  {0, 1, 6 * ei / (l * l)},  {0, 4, -12 * ei / l3}, {1, 5, 2 * ei / l},
      {4, 5, -6 * ei / (l * l)}, {0, 2, 0.0},           {1, 3, 0.0},
      {2, 2, 6 * gj / (5 * l) + 12 * eiw / l3},          {2, 3, gj / 10 + 6 * eiw / (l * l)},
      {3, 3, 2 * gj * l / 15 + 4 * eiw / l},             {3, 7, -gj * l / 30 + 2 * eiw / l},
      {2, 6, -6 * gj / (5 * l) - 12 * eiw / l3},         {6, 7, -gj / 10 - 6 * eiw / (l * l)},
  };
  for (const Entry& e : entries) {
    EXPECT_NEAR(k[8 * e.i + e.j], e.value, 1e-12 * ei) << e.i << "," << e.j;
    EXPECT_EQ(k[8 * e.i + e.j], k[8 * e.j + e.i]) << e.i << "," << e.j;
  }
  // A uniform twist and a rigid lateral translation or rotation strain nothing.
  const Eigen::Matrix<double, 8, 1> twist = (Eigen::Matrix<double, 8, 1>() << 0, 0, 1, 0, 0, 0, 1, 0).finished();
  const Eigen::Matrix<double, 8, 1> shift = (Eigen::Matrix<double, 8, 1>() << 1, 0, 0, 0, 1, 0, 0, 0).finished();
  const Eigen::Matrix<double, 8, 1> turn = (Eigen::Matrix<double, 8, 1>() << 0, 1, 0, 0, l, 1, 0, 0).finished();
  for (const auto* mode : {&twist, &shift, &turn}) EXPECT_LT((to_eigen(k) * *mode).norm(), 1e-9 * ei);
}

TEST(LateralTorsional, GeometricStiffnessStructure) {
  const double l = 1.5;
  EXPECT_EQ(ltb_geometric_stiffness(0, 0, 0, 0.3, 0.2, l), Mat8{});
  EXPECT_EQ(ltb_geometric_stiffness(0, 0, 5.0, 0.0, 0.0, l), Mat8{});

  // Uniform moment, no Wagner term: only the deflection–twist coupling.
  const Mat8 k = ltb_geometric_stiffness(40, 40, 0, 0, 0, l);
  const int w[] = {0, 1, 4, 5}, phi[] = {2, 3, 6, 7};
  for (int i : w)
    for (int j : w) EXPECT_EQ(k[8 * i + j], 0.0);
  for (int i : phi)
    for (int j : phi) EXPECT_EQ(k[8 * i + j], 0.0);
  double coupling = 0.0;
  for (int i : w)
    for (int j : phi) coupling += std::abs(k[8 * i + j]);
  EXPECT_GT(coupling, 0.0);
  const Mat8 general = ltb_geometric_stiffness(10, -30, 4, 0.2, 0.5, l);
  EXPECT_EQ(to_eigen(general), to_eigen(general).transpose());

  Mat8 m{};
  EXPECT_THROW(ltb_add_block(m, {0, 1, 4, 8}, {}), std::out_of_range);
}

// Simply supported beam (w = φ = 0 at both ends, fork supports) meshed in ten elements: the
// smallest λ with K_E + λ·K_G singular is the classical critical value.
double critical_factor(double ei, double gj, double eiw, double span, double m1, double m2, double n, double i0_sq) {
  const int ne = 10, ndof = 4 * (ne + 1);
  const double l = span / ne;
  Eigen::MatrixXd ke = Eigen::MatrixXd::Zero(ndof, ndof), kg = Eigen::MatrixXd::Zero(ndof, ndof);
  for (int e = 0; e < ne; ++e) {
    const double ma = m1 + (m2 - m1) * e / ne, mb = m1 + (m2 - m1) * (e + 1) / ne;
    ke.block<8, 8>(4 * e, 4 * e) += to_eigen(ltb_elastic_stiffness(ei, gj, eiw, l));
    kg.block<8, 8>(4 * e, 4 * e) += to_eigen(ltb_geometric_stiffness(ma, mb, n, i0_sq, 0.0, l));
  }
  std::vector<int> keep;
  for (int d = 0; d < ndof; ++d) {
    const bool end = d < 4 || d >= ndof - 4;
    if (!(end && (d % 4 == 0 || d % 4 == 2))) keep.push_back(d);
  }
  const int nk = static_cast<int>(keep.size());
  Eigen::MatrixXd a(nk, nk), b(nk, nk);
  for (int i = 0; i < nk; ++i)
    for (int j = 0; j < nk; ++j) a(i, j) = ke(keep[i], keep[j]), b(i, j) = kg(keep[i], keep[j]);
  // K_E·x = −λ·K_G·x with K_E positive definite: λ = −1/μ for μ the eigenvalues of L⁻¹·K_G·L⁻ᵀ.
  const Eigen::LLT<Eigen::MatrixXd> llt(a);
  const Eigen::MatrixXd lower = llt.matrixL();
  const Eigen::MatrixXd linv = lower.inverse();
  const Eigen::VectorXd mu = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(linv * b * linv.transpose()).eigenvalues();
  return 1.0 / std::max(std::abs(mu.minCoeff()), std::abs(mu.maxCoeff()));
}

TEST(LateralTorsional, SimplySupportedBeamCriticalValues) {
  const double pi = std::numbers::pi;
  const double ei = 4e6, gj = 1.2e6, eiw = 3e6, span = 8.0, i0_sq = 0.05;
  // Uniform moment: M_cr = (π/L)·√(EI·GJ·(1 + π²·EIw/(GJ·L²))).
  const double m_cr = pi / span * std::sqrt(ei * gj * (1 + pi * pi * eiw / (gj * span * span)));
  EXPECT_NEAR(critical_factor(ei, gj, eiw, span, 1.0, 1.0, 0.0, 0.0), m_cr, 2e-3 * m_cr);
  // Axial force alone: torsional buckling at N·i0² = GJ + π²·EIw/L².
  const double n_t = (gj + pi * pi * eiw / (span * span)) / i0_sq;
  EXPECT_NEAR(critical_factor(ei, gj, eiw, span, 0.0, 0.0, 1.0, i0_sq), n_t, 2e-3 * n_t);
  // A moment gradient (M to 0) raises the critical end moment above the uniform case.
  EXPECT_GT(critical_factor(ei, gj, eiw, span, 1.0, 0.0, 0.0, 0.0), 1.5 * m_cr);
}

}  // namespace
