// CQC correlation, the double sum, and response-spectrum analyses checked by hand.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/dynamics/response_spectrum.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_testing/host_stop.hpp"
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

// The displacement combination runs as blocked matrix products over slices of ρ's columns; it
// must agree with the plain double sum Σ_i Σ_k (d_i·ρ_ik)·d_k of every DOF.
TEST(ResponseSpectrum, CqcAgreesWithTheSequentialDoubleSum) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  constexpr std::size_t kModes = 300;  // two slices of ρ's columns
  ModalResult modal;
  for (std::size_t k = 0; k < kModes; ++k) {
    Mode m;
    m.omega = 5.0 + 0.03 * static_cast<double>(k) + 0.005 * u(rng);  // close frequencies: strong correlation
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
    double s = 0.0, size = 0.0;
    for (std::size_t i = 0; i < kModes; ++i)
      for (std::size_t k = 0; k < kModes; ++k) {
        const double term = (r.modal_displacements[i][j] * rho.rho[i * kModes + k]) * r.modal_displacements[k][j];
        s += term;
        size += std::fabs(term);
      }
    EXPECT_NEAR(r.displacements[j] * r.displacements[j], s, 1e-12 * size) << j;
  }
}

// --- magnitudes near the ends of the double range ------------------------------------------------

using Combine = std::function<double(const std::vector<double>&)>;

std::vector<std::pair<const char*, Combine>> combinations() {
  static const std::vector<double> w{10.0, 10.5, 11.0, 30.0, 31.0, 50.0, 55.0, 90.0};
  static const std::vector<double> xis{0.05, 0.02, 0.05, 0.1, 0.05, 0.05, 0.02, 0.05};
  return {{"srss", [](const auto& v) { return srss(v); }},
          {"cqc", [](const auto& v) { return cqc(v, w, 0.05); }},
          {"double sum", [](const auto& v) { return combine_double_sum(v, w, xis, 10.0); }},
          {"ten percent", [](const auto& v) { return combine_ten_percent(v, w); }},
          {"30 %", [](const auto& v) { return combine_directional_30pct(v); }}};
}

std::vector<double> times_two_to(const std::vector<double>& v, int k) {
  std::vector<double> out;
  for (const double x : v) out.push_back(std::ldexp(x, k));
  return out;
}

// Values scaled by a power of two combine to the result scaled by it, bit for bit, where their
// squares would overflow (2^600) or underflow (2^-600, 2^-1000); finite values whose combination
// passes the largest double (about 2.1e308 and more, from values below 9e307) are refused, and a
// value that is not finite passes into the result.
TEST(Combination, ScaledBeforeSquaring) {
  const std::vector<double> v{3.0, -4.0, 1.5, 2.25}, large{3.0, 4.0, 3.5, 2.5, 3.0, 4.0, 3.5, 2.5};
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& [name, combine] : combinations()) {
    const double unit = combine(v);
    for (const int k : {600, -600, -1000}) EXPECT_EQ(combine(times_two_to(v, k)), std::ldexp(unit, k)) << name << k;
    try {
      combine(times_two_to(large, 1021));
      ADD_FAILURE() << name << ": no refusal";
    } catch (const std::overflow_error& e) {
      EXPECT_STREQ(e.what(), "the combined value exceeds the largest double") << name;
    }
    EXPECT_FALSE(std::isfinite(combine({1.0, inf, 2.0, 0.5}))) << name;
    EXPECT_TRUE(std::isnan(combine({1.0, kNaN, 1e308, 1e308}))) << name;
  }
  // Subnormal values keep what precision they have instead of squaring to zero.
  EXPECT_NEAR(srss(std::vector<double>{3e-320, 4e-320}), 5e-320, 1e-323);
}

// The 30 % rule in one pass: the old sum over every direction's weights, taken for the largest
// |E_k|, gives the same bits on lists without ties.
TEST(Combination, Directional30PercentAsEveryDirection) {
  const auto every_direction = [](const std::vector<double>& e) {
    double largest = 0.0;
    for (std::size_t k = 0; k < e.size(); ++k) {
      double s = 0.0;
      for (std::size_t j = 0; j < e.size(); ++j) s += (j == k ? 1.0 : 0.3) * std::fabs(e[j]);
      largest = std::max(largest, s);
    }
    return largest;
  };
  std::mt19937_64 rng(30);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (std::size_t n = 0; n < 200; ++n) {
    std::vector<double> e(n % 40);
    for (double& x : e) x = u(rng) * std::pow(10.0, 6.0 * u(rng));
    EXPECT_EQ(combine_directional_30pct(e), every_direction(e)) << n;
  }
  // Equal largest peaks: any of them, to rounding.
  EXPECT_NEAR(combine_directional_30pct(std::vector<double>{0.1, -0.7, 0.7, 0.2}), 0.7 + 0.3 * 1.0, 1e-15);
}

Spectrum flat(double sa) { return Spectrum{Spectrum::Table{{{0.0, sa}, {100.0, sa}}}}; }

// A spectrum scaled by a power of two scales every result by it, where the squares of the peaks
// would overflow (2^515, about 1e155) or underflow (2^-900): both rules, one and several ratios.
TEST(ResponseSpectrum, ScaledSpectraScaleTheResults) {
  const ModalResult modal = two_modes();
  const std::vector<double> xis{0.05, 0.02, 0.05};
  const auto runs = [&](double sa) {
    std::vector<SpectralResponse> out;
    for (const ModalCombination rule : {ModalCombination::Srss, ModalCombination::Cqc}) {
      out.push_back(response_spectrum(modal, 0, flat(sa), rule, 0.05));
      out.push_back(response_spectrum_modal_damping(modal, 0, flat(sa), xis, rule));
    }
    return out;
  };
  const std::vector<SpectralResponse> unit = runs(1.0);
  for (const int k : {515, -900}) {
    const std::vector<SpectralResponse> scaled = runs(std::ldexp(1.0, k));
    for (std::size_t r = 0; r < unit.size(); ++r) {
      EXPECT_EQ(scaled[r].base_shear, std::ldexp(unit[r].base_shear, k)) << k << " " << r;
      EXPECT_EQ(scaled[r].modal_base_shears, times_two_to(unit[r].modal_base_shears, k)) << k << " " << r;
      EXPECT_EQ(scaled[r].displacements, times_two_to(unit[r].displacements, k)) << k << " " << r;
    }
  }
}

std::string overflow_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::overflow_error& e) {
    return e.what();
  }
  return "no refusal";
}

// Peaks whose combination passes the largest double are refused naming it; a peak factor Γ·Sa/ω²
// past it whose products with the shape fit still gives them.
TEST(ResponseSpectrum, OverflowsAreNamed) {
  const ModalResult modal = two_modes();  // base shears 9·Sa and 4·Sa along X
  for (const ModalCombination rule : {ModalCombination::Srss, ModalCombination::Cqc}) {
    // √(81 + 16)·Sa fits at Sa = 1.8e307 (1.77e308) and not at 1.85e307 (1.82e308).
    EXPECT_NEAR(response_spectrum(modal, 0, flat(1.8e307), rule, 0.0).base_shear, std::sqrt(97.0) * 1.8e307, 1e294);
    EXPECT_EQ(overflow_of([&] { response_spectrum(modal, 0, flat(1.85e307), rule, 0.0); }),
              "the combined base shear exceeds the largest double");
    EXPECT_EQ(overflow_of([&] { response_spectrum(modal, 0, flat(2e307), rule, 0.0); }),
              "the base shear of mode 0 exceeds the largest double");
    // An ordinate that is itself infinite: 2.5·ag past the largest double on the plateau.
    const Spectrum elastic{Spectrum::Ec8Elastic{1e308, 1.0, 0.1, 10.0, 20.0, 1.0}};
    EXPECT_EQ(overflow_of([&] { response_spectrum(modal, 0, elastic, rule, 0.05); }),
              "the spectrum ordinate at the period of mode 0 (T = 3.141592653589793 s) exceeds the largest double");
  }
  // Peaks 7.5·Sa/10 and 0.1875·Sa/10 at DOF 0 (Table: Sa at T = π, 0.6·Sa at π/2, see above).
  ModalResult slow = two_modes();
  slow.modes.resize(1);
  slow.modes[0].omega = 2e-9;  // Sa/ω² = 2.5e17·Sa
  slow.modes[0].effective_mass = {1e-300, 0, 0, 0, 0, 0};
  slow.modes[0].shape = {1e-30, 1.0, 0, 0, 0, 0};
  const double sa = 1e292, c = (sa / 4e-18) * 3.0;  // c = Γ·Sa/ω² = 7.5e309 passes the largest double
  ASSERT_TRUE(std::isinf(c));
  EXPECT_EQ(overflow_of([&] { response_spectrum(slow, 0, flat(sa), ModalCombination::Srss, 0.05); }),
            "the peak displacement of mode 0 at DOF 1 exceeds the largest double");
  slow.modes[0].shape = {1e-30, 0, 0, 0, 0, 0};
  const SpectralResponse r = response_spectrum(slow, 0, flat(sa), ModalCombination::Srss, 0.05);
  EXPECT_NEAR(r.displacements[0], 7.5e279, 1e265);
  EXPECT_EQ(r.displacements[1], 0.0);  // not 0·inf
}

// The double sums look for Ctrl-C every few hundred pairs of modes: the correlations, the base
// shear's form and the module's cqc; a stop asked at any of those looks ends the call.
TEST(Combination, CtrlCBetweenPairsOfModes) {
  constexpr std::size_t kModes = 600;
  ModalResult modal;
  std::vector<double> vals, omegas;
  for (std::size_t k = 0; k < kModes; ++k) {
    Mode m;
    m.omega = 10.0 + 0.01 * static_cast<double>(k);
    m.period = 2.0 * M_PI / m.omega;
    m.participation = {1.0, 0, 0, 0, 0, 0};
    m.effective_mass = {1.0, 0, 0, 0, 0, 0};
    m.shape.assign(300, 1.0 / (1.0 + static_cast<double>(k)));
    modal.modes.push_back(m);
    vals.push_back(1.0 / (1.0 + static_cast<double>(k)));
    omegas.push_back(m.omega);
  }
  const int pair_looks = static_cast<int>(kModes * kModes / 256);
  const std::vector<std::pair<std::function<void()>, int>> calls{
      {[&] { (void)cqc(vals, omegas, 0.05); }, pair_looks},
      {[&] { (void)combine_double_sum(vals, omegas, omegas, 10.0); }, pair_looks},
      {[&] { (void)combine_ten_percent(vals, omegas); }, static_cast<int>(kModes * (kModes - 1) / 2 / 256)},
      {[&] { (void)response_spectrum(modal, 0, flat(1.0), ModalCombination::Cqc, 0.05); }, 2 * pair_looks}};
  for (const auto& [call, fewest] : calls) {
    int looks = 0;
    {
      const brq_testing::StopAtLook count(0);
      call();
      looks = brq_testing::StopAtLook::looks();
    }
    EXPECT_GE(looks, fewest);
    // The calling thread's share of the parallel products varies: stop within the looks it makes
    // on any run.
    for (const int k : {1, fewest / 2, fewest}) {
      const brq_testing::StopAtLook host(k);
      EXPECT_THROW(call(), brq_model::Interrupted) << k << " of " << fewest;
    }
  }
  // On one thread every product is the caller's: a stop at its last look, among the products of
  // the last wave of DOF blocks, ends the call too.
  tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  const std::function<void()>& spectrum = calls.back().first;
  int looks = 0;
  {
    const brq_testing::StopAtLook count(0);
    spectrum();
    looks = brq_testing::StopAtLook::looks();
  }
  EXPECT_GT(looks, calls.back().second);
  const brq_testing::StopAtLook host(looks);
  EXPECT_THROW(spectrum(), brq_model::Interrupted);
}

}  // namespace
