// Isolation devices: the bilinear loop against its closed forms, the strain-table interpolation,
// and every refusal with its text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/seismic/isolation.hpp"
#include "refusal_table.hpp"

namespace {

using refusal_table::expect_refusals;
using refusal_table::Refusal;

using namespace brq_analysis::seismic_isolation;

// NaN and infinity feed the refusal cases, which require each parameter to be finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Straight legs 0 → a → b → …, in steps of `step`.
std::vector<double> path(std::vector<double> corners, double step) {
  // Reads corners[0], so at least one corner is required.
  std::vector<double> d{corners[0]};
  for (std::size_t c = 1; c < corners.size(); ++c) {
    const double from = corners[c - 1], to = corners[c];
    // Each leg is cut into round(|to − from| / step) equal pieces, e.g. 0 → 3 at 0.5 gives 6.
    // Equal corners give 0 pieces and add no point.
    const int n = static_cast<int>(std::lround(std::fabs(to - from) / step));
    // i = n lands on the corner, so the next leg starts exactly where this one ends.
    for (int i = 1; i <= n; ++i) d.push_back(from + (to - from) * i / n);
  }
  return d;
}

TEST(BilinearLrb, ClosedCycleDissipatesFourQdTimesTheYieldedTravel) {
  // k1 = 10, k2 = 1, Qd = 9.
  const BilinearLrb lrb = BilinearLrb::make(10.0, 1.0, 9.0);  // dy = Qd/(k1 − k2) = 1
  // From q0 = Qd at d = 0 (the yielded branch), 0 → 3 → −3 → 3: one full loop, area 4·Qd·(D − dy).
  const LrbHistory h = lrb.history(path({0.0, 3.0, -3.0, 3.0}, 0.5), 9.0);
  // Over the closed loop the k2·d part cancels. The first leg 0 → 3 still adds Qd·3 = 27 plus
  // 0.5·k2·3² = 4.5 on top of the loop's 4·9·(3 − 1) = 72.
  EXPECT_DOUBLE_EQ(h.loop_area, 72.0 + 9.0 * 3.0 + 0.5 * 9.0);  // the loop and the first leg
  const LrbHistory loop = lrb.history(path({3.0, -3.0, 3.0}, 0.5), 9.0);
  EXPECT_DOUBLE_EQ(loop.loop_area, 72.0);
  // At d = 3 the start sits on the yielded branch, so the force is k2·3 + Qd = 12.
  EXPECT_DOUBLE_EQ(loop.forces.front(), 12.0);
  EXPECT_DOUBLE_EQ(loop.forces.back(), 12.0);
  // The hysteretic part never exceeds Qd in magnitude.
  for (double q : loop.hysteretic) EXPECT_LE(std::fabs(q), 9.0);
}

TEST(BilinearLrb, RampYieldsAtQdThenFollowsK2) {
  const BilinearLrb lrb = BilinearLrb::make(10.0, 1.0, 9.0);
  const LrbHistory h = lrb.history(std::vector<double>{0.0, 0.5, 1.0, 2.0, 4.0});
  // The elastic branch adds (k1 − k2)·d to the hysteretic part (0.5 → 4.5, 1 → 9), which then
  // holds at Qd = 9.
  EXPECT_EQ(h.hysteretic, (std::vector<double>{0.0, 4.5, 9.0, 9.0, 9.0}));
  // Force = k2·d + hysteretic part: 0.5 + 4.5, 1 + 9, 2 + 9, 4 + 9.
  EXPECT_EQ(h.forces, (std::vector<double>{0.0, 5.0, 10.0, 11.0, 13.0}));
}

TEST(BilinearLrb, ShortHistoriesAndClampedStart) {
  const BilinearLrb lrb = BilinearLrb::make(10.0, 0.0, 9.0);  // k2 = 0 is accepted
  const LrbHistory none = lrb.history({});
  EXPECT_TRUE(none.forces.empty());
  EXPECT_EQ(none.loop_area, 0.0);
  // The start −50 is clamped to −Qd = −9. With k2 = 0 the force is −9, and a single point encloses
  // no area.
  const LrbHistory one = lrb.history(std::vector<double>{2.0}, -50.0);
  EXPECT_EQ(one.forces, std::vector<double>{-9.0});
  EXPECT_EQ(one.loop_area, 0.0);
}

TEST(BilinearLrb, FromYield) {
  // Arguments are (dy, Fy, k2): k1 = Fy/dy = 10 and Qd = Fy − k2·dy = 9.
  const BilinearLrb lrb = BilinearLrb::from_yield(1.0, 10.0, 1.0);
  EXPECT_EQ(lrb.k1, 10.0);
  EXPECT_EQ(lrb.k2, 1.0);
  EXPECT_EQ(lrb.qd, 9.0);
}

Hdr bearing() {
  // Rows are {γ, G, ξ}, with A = 0.5 and Tr = 0.5. γ = D/Tr and k_eff = G·A/Tr.
  return Hdr::make({{0.5, 1.0e6, 0.20}, {1.0, 0.8e6, 0.16}, {2.0, 0.6e6, 0.12}}, 0.5, 0.5);
}

TEST(Hdr, InterpolatesInsideTheTable) {
  const Hdr h = bearing();
  // D = 0.5 gives γ = 1, and k_eff = 0.8e6·0.5/0.5 = 0.8e6.
  EXPECT_EQ(h.k_eff(0.5), 0.8e6);      // γ = 1, a table row
  EXPECT_DOUBLE_EQ(h.xi_eff(0.75), 0.14);  // γ = 1.5, mid-interval
  // γ = 0.75 lies midway between G = 1e6 and 0.8e6.
  EXPECT_EQ(h.k_eff(0.375), 0.9e6);     // γ = 0.75
  EXPECT_EQ(h.k_eff(1.0), 0.6e6);       // γ_last is accepted
  const Hdr single = Hdr::make({{1.0, 2.0e6, 0.1}}, 1.0, 0.2);
  // γ = 0.2/0.2 = 1 and k = 2e6·1/0.2 = 1e7. At D = 0.21, γ = 1.05 lies outside the one-row table
  // and is refused.
  EXPECT_DOUBLE_EQ(single.k_eff(0.2), 1.0e7);
  EXPECT_THROW(single.k_eff(0.21), IsolationError);
}

TEST(IsolationErrors, ExactTexts) {
  // Prefix shared by every parameter refusal.
  const std::string r = "seismic-isolation device: required parameter ";
  // The order of checks shows in the texts. All-NaN input reports k2 first, and k1 is reported
  // before a NaN Qd. For from_yield, (10, 10, 1) gives k1 = Fy/dy = 1, which is not above k2 = 1.
  // For the strain cases, D = 0.125 and 1.25 give γ = 0.25 and 2.5.
  const std::vector<Refusal> cases{
      {"k2 NaN", [] { BilinearLrb::make(kNaN, kNaN, kNaN); }, r + "k2 (post-yield stiffness) must be finite and >= 0"},
      {"k2 negative", [] { BilinearLrb::make(1, -1, 1); }, r + "k2 (post-yield stiffness) must be finite and >= 0"},
      {"k1 equal", [] { BilinearLrb::make(1, 1, kNaN); }, r + "k1 (elastic stiffness) must be finite and > k2"},
      {"k1 infinite", [] { BilinearLrb::make(kInf, 1, 1); }, r + "k1 (elastic stiffness) must be finite and > k2"},
      {"Qd", [] { BilinearLrb::make(2, 1, 0); }, r + "Qd (characteristic strength) must be finite and > 0"},
      {"dy first", [] { BilinearLrb::from_yield(-1, -1, 0); }, r + "dy (yield displacement) must be finite and > 0"},
      {"Fy", [] { BilinearLrb::from_yield(1, kInf, 1); }, r + "Fy (yield force) must be finite and > 0"},
      {"k2·dy >= Fy", [] { BilinearLrb::from_yield(10, 10, 1); }, r + "k1 (elastic stiffness) must be finite and > k2"},
      {"A", [] { Hdr::make({}, 0, -1); }, r + "A (bonded plan area) must be finite and > 0"},
      {"Tr", [] { Hdr::make({}, 1, kNaN); }, r + "Tr (total rubber thickness) must be finite and > 0"},
      {"empty", [] { Hdr::make({}, 1, 1); },
       r + "G(γ)/ξ(γ) strain table is empty (supply manufacturer / EN 15129 points)"},
      {"γ", [] { Hdr::make({{-0.1, 1, 0}}, 1, 1); }, r + "strain table γ must be finite and >= 0"},
      {"γ order", [] { Hdr::make({{1, 1, 0}, {1, 1, 0}}, 1, 1); }, r + "strain table γ must be strictly ascending"},
      {"G", [] { Hdr::make({{0, 1, 0}, {1, 0, 0}}, 1, 1); }, r + "strain table G(γ) must be finite and > 0"},
      {"ξ", [] { Hdr::make({{0, 1, 1.0}}, 1, 1); }, r + "strain table ξ(γ) must be finite and in [0, 1)"},
      {"d k_eff", [] { bearing().k_eff(0); }, r + "D (design displacement) for HDR k_eff must be finite and > 0"},
      {"d xi_eff", [] { bearing().xi_eff(kInf); }, r + "D (design displacement) for HDR xi_eff must be finite and > 0"},
      {"γ below", [] { bearing().k_eff(0.125); },
       "HDR strain γ=0.25 is outside the supplied G(γ)/ξ(γ) table range [0.5, 2]: supply a table covering the design "
       "strain (no silent extrapolation of a fitted rubber law)"},
      {"γ above", [] { bearing().xi_eff(1.25); },
       "HDR strain γ=2.5 is outside the supplied G(γ)/ξ(γ) table range [0.5, 2]: supply a table covering the design "
       "strain (no silent extrapolation of a fitted rubber law)"},
      {"coupling", [] { throw IsolationError::full_nl_coupling("LRB"); },
       "full nonlinear coupling of the LRB device tangent into the Newmark/Newton corrector is not wired in v1: the "
       "device stiffness changing the system tangent at each yield event within a step needs the per-step Newton "
       "corrector (the same material-NL-in-Newton boundary cara_special_dynamic_reject names). v1 wires the "
       "equivalent-linear (k_eff, ξ_eff) device for the LINEAR time_integrate path and the standalone exact "
       "bilinear hysteresis evaluator (BilinearLrb::history); use those."},
  };
  // Each lambda is expected to throw IsolationError with exactly its listed text.
  expect_refusals<IsolationError>(cases);
}

}  // namespace
