// CQC correlation, the double sum, and response-spectrum analyses checked by hand.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <limits>
#include <random>

#include "brq_analysis/dynamics/response_spectrum.hpp"
#include "dynamics/modal_sums.hpp"

namespace {

using namespace brq_analysis::dynamics;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CqcRho, HandValues) {
  const std::vector<double> w{10.0, 11.0};
  const CqcRho equal = CqcRho::new_equal(w, 0.05);
  ASSERT_EQ(equal.n, 2u);
  EXPECT_NEAR(equal.rho[1], 0.523215, 1e-6);
  EXPECT_NEAR(equal.rho[2], 0.523215, 1e-6);
  EXPECT_EQ(equal.rho[0], 1.0);
  EXPECT_EQ(equal.rho[3], 1.0);
  EXPECT_NEAR(cqc(std::vector<double>{1, 1}, w, 0.05), 1.745403, 1e-6);
  EXPECT_NEAR(cqc(std::vector<double>{1, -1}, w, 0.05), 0.976509, 1e-6);

  // The lighter-damped lower mode: the white-noise correlation of the two oscillators is 0.32257,
  // and swapping the ratios gives 0.30967.
  const CqcRho unequal = CqcRho::new_unequal(w, std::vector<double>{0.02, 0.05});
  EXPECT_NEAR(unequal.rho[1], 0.3225718, 1e-6);
  EXPECT_NEAR(unequal.rho[2], 0.3225718, 1e-6);
  const CqcRho swapped = CqcRho::new_unequal(w, std::vector<double>{0.05, 0.02});
  EXPECT_NEAR(swapped.rho[1], 0.309669, 1e-6);
  // Equal ratios: both forms coincide.
  const CqcRho same = CqcRho::new_unequal(w, std::vector<double>{0.05, 0.05});
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(same.rho[k], equal.rho[k], 1e-15);
}

TEST(CqcRho, ZeroFrequenciesAndDamping) {
  const CqcRho r = CqcRho::new_equal(std::vector<double>{0.0, 0.0, 5.0, 5.0, 7.0}, 0.0);
  const auto at = [&](std::size_t i, std::size_t j) { return r.rho[i * r.n + j]; };
  EXPECT_EQ(at(0, 1), 1.0);  // two rigid-body modes
  EXPECT_EQ(at(2, 0), 0.0);
  EXPECT_EQ(at(0, 2), 0.0);
  EXPECT_EQ(at(2, 3), 1.0);  // equal ω: den = 0
  EXPECT_EQ(at(2, 4), 0.0);  // ξ = 0, distinct ω: SRSS
  EXPECT_EQ(cqc(std::vector<double>{3, 4}, std::vector<double>{5, 7, 99}, 0.0), 5.0);
  EXPECT_EQ(cqc(std::vector<double>{3, 4}, std::vector<double>{5, 5}, 0.05), 7.0);
  EXPECT_EQ(cqc(std::vector<double>{}, std::vector<double>{}, 0.05), 0.0);
}

// cqc forms each ρ on the fly instead of storing the matrix: the very same sum, bit for bit, with
// zero, repeated and close frequencies among 2,000 modes.
TEST(Combination, CqcWithoutTheMatrixKeepsItsBits) {
  std::mt19937_64 bits(2000);
  const auto unit = [&] { return static_cast<double>(bits() >> 11) * 0x1p-53; };
  std::vector<double> omegas, vals;
  for (std::size_t i = 0; i < 2000; ++i) {
    omegas.push_back(i < 3 ? 0.0 : i % 97 == 0 ? omegas.back() : 1.0 + 200.0 * unit());
    vals.push_back(unit() - 0.3);
  }
  for (const double xi : {0.0, 0.02, 0.05, 1.5}) {
    const CqcRho rho = CqcRho::new_equal(omegas, xi);
    const double matrix_sum = detail::sqrt_of_sum(detail::quadratic_form(vals, rho));
    EXPECT_EQ(cqc(vals, omegas, xi), matrix_sum) << xi;
  }
  // Longer omegas than values: only the first ones count.
  std::vector<double> more = omegas;
  more.push_back(3.0);
  EXPECT_EQ(cqc(vals, more, 0.05), cqc(vals, omegas, 0.05));
}

TEST(DoubleSum, DurationAndDegenerateCases) {
  const std::vector<double> w{10.0, 11.0}, xi{0.05, 0.05};
  const double eps = 0.678226;
  EXPECT_NEAR(combine_double_sum(std::vector<double>{1, 1}, w, xi, 10.0), std::sqrt(2.0 + 2.0 * eps), 1e-6);
  // Without a duration only identical frequencies correlate.
  EXPECT_EQ(combine_double_sum(std::vector<double>{3, 4}, w, xi, 0.0), 5.0);
  EXPECT_EQ(combine_double_sum(std::vector<double>{3, 4}, std::vector<double>{10, 10}, xi, -1.0), 7.0);
  // ξ ≥ 1 gives a damped frequency of 0 for that mode.
  const double xi_i = 1.5 + 2.0 / 100.0, xi_j = 0.05 + 2.0 / 110.0;
  const double q = (0.0 - 11.0 * std::sqrt(1.0 - 0.0025)) / (xi_j * 11.0 + xi_i * 10.0);
  EXPECT_NEAR(combine_double_sum(std::vector<double>{1, 1}, w, std::vector<double>{1.5, 0.05}, 10.0),
              std::sqrt(2.0 + 2.0 / (1.0 + q * q)), 1e-14);
  EXPECT_EQ(combine_double_sum(std::vector<double>{}, w, xi, 10.0), 0.0);
}

TEST(Combination, RoundingAndNaN) {
  EXPECT_EQ(brq_analysis::dynamics::detail::sqrt_of_sum(-1e-17), 0.0);
  EXPECT_TRUE(std::isnan(brq_analysis::dynamics::detail::sqrt_of_sum(kNaN)));
  EXPECT_TRUE(std::isnan(cqc(std::vector<double>{1, kNaN}, std::vector<double>{1, 2}, 0.05)));
}

// Two modes on one node: mode 0 along X (ω = 2), mode 1 along Y (ω = 4), plus a rigid mode.
ModalResult two_modes() {
  ModalResult r;
  Mode a;
  a.shape = {1, 0.5, 0, 0, 0, 0};
  a.omega = 2.0;
  a.period = 2.0 * M_PI / 2.0;
  a.participation = {3, 1, 0, 0, 0, 0};
  a.effective_mass = {9, 1, 0, 0, 0, 0};
  Mode b;
  b.shape = {-0.25, 1, 0, 0, 0, 0};
  b.omega = 4.0;
  b.period = 2.0 * M_PI / 4.0;
  b.participation = {-2, 0.5, 0, 0, 0, 0};
  b.effective_mass = {4, 0.25, 0, 0, 0, 0};
  Mode rigid;
  rigid.shape = {7, 7, 7, 7, 7, 7};
  rigid.omega = 1e-10;
  rigid.period = std::numeric_limits<double>::infinity();
  rigid.participation = {5, 5, 5, 5, 5, 5};
  rigid.effective_mass = {25, 25, 25, 25, 25, 25};
  r.modes = {a, b, rigid};
  return r;
}

TEST(ResponseSpectrum, TwoModesByHand) {
  // Sa = 10 for mode 0 (T = π), 6 for mode 1 (T = π/2), 8 at T = inf (ignored).
  const Spectrum table{Spectrum::Table{{{M_PI / 2.0, 6.0}, {M_PI, 10.0}, {100.0, 8.0}}}};
  const ModalResult modal = two_modes();
  const SpectralResponse srss = response_spectrum(modal, 0, table, ModalCombination::Srss, 0.05);
  // V = Sa·M: 90 and 24; c = Sa/ω²·Γ: 10/4·3 = 7.5 and 6/16·(−2) = −0.75.
  EXPECT_EQ(srss.modal_base_shears, (std::vector<double>{90.0, 24.0, 0.0}));
  EXPECT_EQ(srss.base_shear, std::sqrt(90.0 * 90.0 + 24.0 * 24.0));
  EXPECT_EQ(srss.modal_displacements[0], (std::vector<double>{7.5, 3.75, 0, 0, 0, 0}));
  EXPECT_EQ(srss.modal_displacements[1], (std::vector<double>{0.1875, -0.75, 0, 0, 0, 0}));
  EXPECT_EQ(srss.modal_displacements[2], std::vector<double>(6, 0.0));
  EXPECT_DOUBLE_EQ(srss.displacements[0], std::sqrt(7.5 * 7.5 + 0.1875 * 0.1875));
  EXPECT_DOUBLE_EQ(srss.displacements[1], std::sqrt(3.75 * 3.75 + 0.75 * 0.75));

  const double xi = 0.05, r = 0.5;
  const double rho = std::pow(r, 1.5) * 8 * xi * xi * (1 + r) / ((1 - r * r) * (1 - r * r) + 4 * xi * xi * r * (1 + r) * (1 + r));
  const SpectralResponse c = response_spectrum(modal, 0, table, ModalCombination::Cqc, xi);
  EXPECT_NEAR(c.base_shear, std::sqrt(90.0 * 90.0 + 24.0 * 24.0 + 2.0 * rho * 90.0 * 24.0), 1e-12);
  EXPECT_NEAR(c.displacements[0], std::sqrt(7.5 * 7.5 + 0.1875 * 0.1875 + 2.0 * rho * 7.5 * 0.1875), 1e-12);
  EXPECT_NEAR(c.displacements[1], std::sqrt(3.75 * 3.75 + 0.75 * 0.75 - 2.0 * rho * 3.75 * 0.75), 1e-12);
  EXPECT_EQ(c.displacements[2], 0.0);

  // Per-mode damping: SRSS ignores the ratios; CQC with equal ratios matches the equal form.
  const std::vector<double> xis{0.05, 0.05, 0.3};
  const SpectralResponse srss_damped = response_spectrum_modal_damping(modal, 0, table, xis, ModalCombination::Srss);
  EXPECT_EQ(srss_damped.displacements, srss.displacements);
  EXPECT_EQ(srss_damped.base_shear, srss.base_shear);
  const SpectralResponse cqc_damped = response_spectrum_modal_damping(modal, 0, table, xis, ModalCombination::Cqc);
  EXPECT_NEAR(cqc_damped.base_shear, c.base_shear, 1e-12);
}

TEST(ResponseSpectrum, SingleModeEmptyBasisAndNaN) {
  ModalResult one = two_modes();
  one.modes.resize(1);
  const Spectrum flat{Spectrum::Table{{{0.0, 2.0}}}};
  for (ModalCombination rule : {ModalCombination::Srss, ModalCombination::Cqc}) {
    const SpectralResponse s = response_spectrum(one, 1, flat, rule, 0.05);
    EXPECT_EQ(s.base_shear, 2.0);  // Sa·M_y = 2·1
    EXPECT_EQ(s.displacements[0], 0.5);  // 2/4·1·1
    EXPECT_EQ(s.displacements[1], 0.25);
    const SpectralResponse none = response_spectrum(ModalResult{}, 1, flat, rule, 0.05);
    EXPECT_EQ(none.base_shear, 0.0);
    EXPECT_TRUE(none.displacements.empty() && none.modal_base_shears.empty());
  }
  // A NaN ordinate is reported, not turned into a zero base shear.
  const Spectrum nan{Spectrum::Table{{{0.0, kNaN}}}};
  EXPECT_TRUE(std::isnan(response_spectrum(two_modes(), 0, nan, ModalCombination::Cqc, 0.05).base_shear));
  EXPECT_TRUE(std::isnan(response_spectrum(two_modes(), 0, nan, ModalCombination::Srss, 0.05).base_shear));
  EXPECT_THROW(response_spectrum(two_modes(), 6, flat, ModalCombination::Srss, 0.05), std::invalid_argument);
}

// The displacement combination runs as blocked matrix products; it must agree with the plain
// double sum Σ_i Σ_k (d_i·ρ_ik)·d_k of every DOF.
TEST(ResponseSpectrum, CqcAgreesWithTheSequentialDoubleSum) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  ModalResult modal;
  for (int k = 0; k < 40; ++k) {
    Mode m;
    m.omega = 5.0 + 0.3 * k + 0.05 * u(rng);  // close frequencies: strong correlation
    m.period = 2.0 * M_PI / m.omega;
    m.participation = {u(rng), 0, 0, 0, 0, 0};
    m.effective_mass = {1, 0, 0, 0, 0, 0};
    m.shape.resize(601);  // three blocks of DOFs, the last one partial
    for (double& v : m.shape) v = u(rng);
    modal.modes.push_back(std::move(m));
  }
  const Spectrum spectrum{Spectrum::Ec8Elastic{2.943, 1.2, 0.15, 0.5, 2.0, 1.0}};
  const auto run = [&](std::size_t threads) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    return response_spectrum(modal, 0, spectrum, ModalCombination::Cqc, 0.05);
  };
  const SpectralResponse r = run(1);
  // The blocks of DOFs may run on several workers: the same bits as on one.
  EXPECT_EQ(run(8).displacements, r.displacements);
  std::vector<double> omegas;
  for (const Mode& m : modal.modes) omegas.push_back(m.omega);
  const CqcRho rho = CqcRho::new_equal(omegas, 0.05);
  for (std::size_t j = 0; j < 601; ++j) {
    double s = 0.0;
    for (std::size_t i = 0; i < 40; ++i)
      for (std::size_t k = 0; k < 40; ++k)
        s += (r.modal_displacements[i][j] * rho.rho[i * 40 + k]) * r.modal_displacements[k][j];
    EXPECT_NEAR(r.displacements[j], std::sqrt(s), 1e-12 * std::sqrt(s)) << j;
  }
}

}  // namespace
