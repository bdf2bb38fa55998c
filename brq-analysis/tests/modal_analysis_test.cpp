// Natural modes against closed forms, modal quantities, and thread-count independence.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/dynamics/response_spectrum.hpp"
#include "brq_model/validate.hpp"
#include "modal_fixtures.hpp"

namespace {

using namespace brq_analysis::dynamics;
using namespace modal_fixtures;

constexpr std::size_t kDx = 0, kDy = 1, kRz = 5;

std::size_t full(Id node, std::size_t c) { return 6 * static_cast<std::size_t>(node - 1) + c; }

TEST(ModalAnalysis, CantileverMatchesBernoulliEuler) {
  const ModalResult r = modal_analysis(cantilever(10), {});
  // Bending modes: ω = β² with EI = ρA = L = 1 (the axial modes lie far above).
  const double beta[] = {1.875104, 4.694091, 7.854757};
  const double tolerance[] = {1e-5, 5e-5, 5e-4};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const double exact = beta[k] * beta[k];
    EXPECT_NEAR(r.modes[k].omega / exact, 1.0, tolerance[k]);
    EXPECT_DOUBLE_EQ(r.modes[k].frequency, r.modes[k].omega / (2.0 * std::numbers::pi));
    EXPECT_DOUBLE_EQ(r.modes[k].period, 2.0 * std::numbers::pi / r.modes[k].omega);
  }
  EXPECT_NEAR(r.modes[0].effective_mass[kDy] / 0.613, 1.0, 0.01);

  // Every free DOF gives a mode; with all modes kept the ratios of X, Y and rz sum to 1, and the
  // plane's blocked directions carry nothing.
  ASSERT_EQ(r.modes.size(), 30u);
  for (std::size_t d : {0, 1, 5}) EXPECT_NEAR(r.cumulative_ratio.back()[d], 1.0, 1e-12) << d;
  for (std::size_t d : {2, 3, 4}) {
    EXPECT_EQ(r.total_mass[d], 0.0);
    for (const Mode& m : r.modes) EXPECT_EQ(m.mass_ratio[d], 0.0);
  }
  // The clamped end's share of the consistent axial mass is dropped: 1 − 2·(ρAl/6)·... = 0.9333.
  EXPECT_NEAR(r.total_mass[kDx], 1.0 - 0.1 * 4.0 / 6.0, 1e-12);
  for (const Mode& m : r.modes)
    for (std::size_t c = 0; c < 6; ++c) EXPECT_EQ(m.shape[full(1, c)], 0.0);
}

TEST(ModalAnalysis, FrequenciesOnlyMatchTheFullSolve) {
  const ModalResult r = modal_analysis(cantilever(10), {});
  const std::vector<double> w = modal_frequencies(cantilever(10));
  ASSERT_EQ(w.size(), r.modes.size());
  for (std::size_t k = 0; k < w.size(); ++k) EXPECT_NEAR(w[k], r.modes[k].omega, 1e-9 * r.modes.back().omega);
}

// Consistent mass bounds the frequency from above, lumped nodal masses from below, and both
// converge as the mesh is refined. The consistent mass carries the rotary inertia ρI (r/L = 0.001),
// so its limit is the Rayleigh beam's; the lumped one (no rotary inertia) tends to Bernoulli–Euler.
TEST(ModalAnalysis, SimplySupportedConvergesLumpedBelowConsistentAbove) {
  const double bernoulli = std::numbers::pi * std::numbers::pi;
  const double rayleigh = bernoulli / std::sqrt(1.0 + std::pow(std::numbers::pi * 1e-3, 2));
  double consistent_error = INFINITY, lumped_error = INFINITY;
  for (int n : {2, 4, 8, 16, 32}) {
    SCOPED_TRACE(n);
    const double consistent = modal_analysis(simply_supported(n), {}).modes[0].omega;
    BeamProps massless;
    massless.rho = 0.0;
    std::vector<NodalMass> lumped;
    for (int i = 0; i <= n; ++i) {
      const double share = (i == 0 || i == n) ? 0.5 / n : 1.0 / n;
      lumped.push_back(NodalMass{i + 1, {share, share, 0, 0, 0, 1e-9}});
    }
    const double lumped_omega = modal_analysis(simply_supported(n, massless), lumped).modes[0].omega;
    EXPECT_GT(consistent, rayleigh);
    EXPECT_LT(lumped_omega, bernoulli);
    EXPECT_LT(consistent - rayleigh, consistent_error);
    EXPECT_LT(bernoulli - lumped_omega, lumped_error);
    consistent_error = consistent - rayleigh;
    lumped_error = bernoulli - lumped_omega;
  }
  EXPECT_LT(consistent_error / rayleigh, 1e-6);
  EXPECT_LT(lumped_error / bernoulli, 1e-6);
}

// support – k – m1 – k – m2 with k = 1, m1 = 1, m2 = 2: 2λ² − 5λ + 1 = 0.
TEST(ModalAnalysis, TwoDegreeOfFreedomSystemExact) {
  const std::vector<NodalMass> masses{{2, {1, 0, 0, 0, 0, 0}}, {3, {2, 7, 7, 7, 7, 7}}};
  const ModalResult r = modal_analysis(axial_chain(), masses);
  ASSERT_EQ(r.modes.size(), 2u);
  const double root = std::sqrt(17.0);
  const double lambda[] = {(5.0 - root) / 4.0, (5.0 + root) / 4.0};
  EXPECT_EQ(r.total_mass[kDx], 3.0);
  double gamma_squares = 0.0;
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const Mode& m = r.modes[k];
    // Eigenpairs from LAPACK: its BLAS kernels differ by CPU in the last bits, so 1e-12.
    EXPECT_NEAR(m.omega, std::sqrt(lambda[k]), 1e-12);
    // φ2 = (2 − λ)·φ1, normalised with M = diag(1, 2); Γ = φ1 + 2·φ2.
    const double ratio = 2.0 - lambda[k];
    const double phi1 = 1.0 / std::sqrt(1.0 + 2.0 * ratio * ratio);
    EXPECT_NEAR(std::fabs(m.shape[full(2, kDx)]), phi1, 1e-12);
    EXPECT_NEAR(m.shape[full(3, kDx)] / m.shape[full(2, kDx)], ratio, 1e-12);
    EXPECT_NEAR(std::fabs(m.participation[kDx]), phi1 * (1.0 + 2.0 * ratio), 1e-12);
    EXPECT_NEAR(m.mass_ratio[kDx], m.effective_mass[kDx] / 3.0, 1e-16);
    gamma_squares += m.effective_mass[kDx];
  }
  EXPECT_NEAR(gamma_squares, 3.0, 1e-12);
  EXPECT_NEAR(r.cumulative_ratio[1][kDx], 1.0, 1e-12);
}

TEST(ModalAnalysis, NodalMassRecordsAndBlocks) {
  const std::vector<NodalMass> once{{2, {1, 0, 0, 0, 0, 0}}, {3, {2, 0, 0, 0, 0, 0}}};
  const ModalResult reference = modal_analysis(axial_chain(), once);
  const auto same = [&](const ModalResult& r) {
    ASSERT_EQ(r.modes.size(), reference.modes.size());
    for (std::size_t k = 0; k < r.modes.size(); ++k) {
      EXPECT_EQ(r.modes[k].omega, reference.modes[k].omega);
      EXPECT_EQ(r.modes[k].effective_mass, reference.modes[k].effective_mass);
    }
    EXPECT_EQ(r.total_mass, reference.total_mass);
  };
  // Two records on one node add up; a mass on a fully blocked node changes nothing.
  same(modal_analysis(axial_chain(), std::vector<NodalMass>{{2, {0.5, 0, 0, 0, 0, 0}},
                                                            {3, {2, 0, 0, 0, 0, 0}},
                                                            {2, {0.5, 0, 0, 0, 0, 0}},
                                                            {1, {9, 9, 9, 9, 9, 9}}}));
  // Blocks: the diagonal blocks give the same modes; entries touching a blocked DOF are dropped.
  std::array<double, 36> b2{}, b3{};
  b2[0] = 1.0;
  b3[0] = 2.0;
  b3[1] = b3[6] = 5.0;   // dx–dy coupling, dy blocked
  b3[35] = 4.0;          // rz, blocked
  same(modal_analysis_full(axial_chain(), std::vector<NodalMassBlock>{{2, b2}, {3, b3}}));
}

TEST(ModalAnalysis, FullBlocksWithoutEntriesEqualTheLumpedEntry) {
  const ModalResult a = modal_analysis(cantilever(6), {});
  const ModalResult b = modal_analysis_full(cantilever(6), {});
  ASSERT_EQ(a.modes.size(), b.modes.size());
  for (std::size_t k = 0; k < a.modes.size(); ++k) {
    EXPECT_EQ(a.modes[k].omega, b.modes[k].omega);
    EXPECT_EQ(a.modes[k].shape, b.modes[k].shape);
  }
}

TEST(ModalAnalysis, StarFrameOfEightPinnedArms) {
  const ModalResult r = modal_analysis(star_frame(), {});
  std::vector<double> expected{11.336};
  expected.insert(expected.end(), 7, 17.709);
  expected.push_back(45.345);
  expected.insert(expected.end(), 7, 57.390);
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_NEAR(r.modes[k].frequency / expected[k], 1.0, 0.01) << "mode " << k;
}

// A support frame turned about Z at a node must not change what the rigid-body vectors measure.
// The slender beam (r/L = 0.001) carries the X total mass 0.9333 that an unturned rigid-body vector
// reads as 0.9301; a stocky one (r/L = 0.1) is compared mode by mode. The turned frame is another
// computation of the same problem: an eigenvalue λ_k carries an absolute error of a few u·λ_max,
// so ω_k agrees to c·u·λ_max/λ_k (c = 10 covers the halving by the square root and the kernels'
// spread: 0.8 … 2.5e-12 seen on mode 0 against 3.6e-12 for u·λ_max/λ_0).
TEST(ModalAnalysis, TurnedSupportFrameLeavesModalMassesUnchanged) {
  const auto with_tip = [](const BeamProps& p, std::optional<double> alpha) {
    Model m = cantilever(10, p);
    m.supports.push_back(Support{11, Flags6{false, false, false, false, false, true}, SupportRigid{}, alpha});
    return modal_analysis(m, {});
  };
  const ModalResult slender = with_tip(BeamProps{}, 0.5);
  EXPECT_NEAR(slender.total_mass[kDx], 1.0 - 0.1 * 4.0 / 6.0, 1e-12);
  EXPECT_NEAR(slender.total_mass[kDy], 1.0 - 0.1 * 264.0 / 420.0, 1e-12);

  const BeamProps stocky{100.0, 1.0, 1.0, 1e-2};
  const ModalResult plain = with_tip(stocky, std::nullopt);
  const ModalResult turned = with_tip(stocky, 0.5);
  ASSERT_EQ(plain.modes.size(), turned.modes.size());
  for (std::size_t d = 0; d < 6; ++d) EXPECT_NEAR(turned.total_mass[d], plain.total_mass[d], 1e-12) << d;
  constexpr double kUnitRoundoff = 0x1p-53;
  double omega_max = 0.0;
  for (const auto& mode : plain.modes) omega_max = std::max(omega_max, mode.omega);
  for (std::size_t k = 0; k < plain.modes.size(); ++k) {
    SCOPED_TRACE(k);
    const double spread = omega_max / plain.modes[k].omega;
    EXPECT_NEAR(turned.modes[k].omega / plain.modes[k].omega, 1.0, 10.0 * kUnitRoundoff * spread * spread);
    for (std::size_t d = 0; d < 6; ++d) {
      EXPECT_NEAR(turned.modes[k].mass_ratio[d], plain.modes[k].mass_ratio[d], 1e-12);
      EXPECT_NEAR(turned.cumulative_ratio[k][d], plain.cumulative_ratio[k][d], 1e-12);
    }
  }
}

TEST(ModalAnalysis, RigidBodyInfluenceAboutTheOrigin) {
  frame_fixtures::Builder b = with_material(AnalysisOption::Spatiale, BeamProps{});
  b.node(1.0, 2.0, 3.0);
  b.node(4.0, 5.0, 6.0);
  b.bar(1, 2);
  b.support(1, Flags6{true, false, false, false, false, false});
  const Model& m = b.model;
  const Index index = validate(m);
  const auto dofs = brq_assembly::DofMap::build(m, index);
  const brq_assembly::NodeRotations none(2);
  // Node 1 lost dx; free order: node 1 dy..rz, node 2 dx..rz.
  EXPECT_EQ(rigid_body_influence(m.nodes, index, dofs, none, 3),
            (std::vector<double>{-3, 2, 1, 0, 0, 0, -6, 5, 1, 0, 0}));
  EXPECT_EQ(rigid_body_influence(m.nodes, index, dofs, none, 4),
            (std::vector<double>{0, -1, 0, 1, 0, 6, 0, -4, 0, 1, 0}));
  EXPECT_EQ(rigid_body_influence(m.nodes, index, dofs, none, 5),
            (std::vector<double>{1, 0, 0, 0, 1, -5, 4, 0, 0, 0, 1}));
  // In a frame turned by α about Z the unit X translation reads (cos α, −sin α).
  brq_assembly::NodeRotations turned(2);
  turned[1] = brq_assembly::support_rotation(0.5);
  const std::vector<double> rx = rigid_body_influence(m.nodes, index, dofs, turned, 0);
  EXPECT_DOUBLE_EQ(rx[5], std::cos(0.5));
  EXPECT_DOUBLE_EQ(rx[6], -std::sin(0.5));
}

TEST(ModalAnalysis, ZeroEigenvalueGivesInfinitePeriod) {
  const brq_model::Model m = axial_chain();
  const Index index = validate(m);
  const auto dofs = brq_assembly::DofMap::build(m, index);
  DenseMatrix mass;
  mass.n = 2;
  mass.values = {1, 0, 0, 1};
  const std::vector<double> values{0.0, -1e-18, 1e-26};
  const std::vector<std::vector<double>> vectors{{1, 0}, {0, 1}, {0, 1}};
  const ModalResult r = modal_result_from_eigen(m.nodes, index, dofs, brq_assembly::NodeRotations(3), mass,
                                                values, vectors);
  for (const Mode& mode : r.modes) EXPECT_TRUE(std::isinf(mode.period));
  EXPECT_EQ(r.modes[0].omega, 0.0);
  EXPECT_EQ(r.modes[1].omega, 0.0);
  EXPECT_EQ(r.modes[1].frequency, 0.0);
  EXPECT_DOUBLE_EQ(r.modes[2].omega, 1e-13);
}

bool same_bits(const ModalResult& a, const ModalResult& b) {
  if (a.modes.size() != b.modes.size() || a.total_mass != b.total_mass || a.cumulative_ratio != b.cumulative_ratio)
    return false;
  for (std::size_t k = 0; k < a.modes.size(); ++k) {
    const Mode &x = a.modes[k], &y = b.modes[k];
    if (x.shape != y.shape || x.omega != y.omega || x.participation != y.participation) return false;
  }
  return true;
}

TEST(ModalAnalysis, ResultsDoNotDependOnTheThreadCount) {
  const Spectrum spectrum{Spectrum::Ec8Elastic{2.943, 1.2, 0.15, 0.5, 2.0, 1.0}};
  const auto run = [&](int threads) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    ModalResult r = modal_analysis(star_frame(), {});
    SpectralResponse s = response_spectrum(r, 0, spectrum, ModalCombination::Cqc, 0.05);
    return std::pair{std::move(r), std::move(s)};
  };
  const auto one = run(1);
  const auto eight = run(8);
  EXPECT_TRUE(same_bits(one.first, eight.first));
  EXPECT_EQ(one.second.displacements, eight.second.displacements);
  EXPECT_EQ(one.second.base_shear, eight.second.base_shear);
}

}  // namespace
