// One-bar models against their closed forms: the weight of a bar on rigid end offsets, imposed
// strains and temperatures on varying sections, combinations of combinations and a part-length
// load over a vanishing range.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::BarForces;
using brq_analysis::CaseResult;
using brq_analysis::StaticResults;
using brq_analysis::solve_static;

constexpr std::size_t kDx = 0, kDy = 1, kDz = 2, kRx = 3, kRy = 4, kRz = 5;
constexpr std::size_t kN = 0, kMy = 4, kMz = 5;
constexpr double kL = 5.0;
constexpr double kAlpha = 1.2e-5;

// Section values at the three stations of a parabolically varying section (1/v is quadratic, so
// every flexibility integral of the element is exact).
struct Stations {
  double origin, mid, extremity;
  // ∫₀¹ ξᵏ / v(ξ) dξ.
  double reciprocal_moment(int k) const {
    const double r0 = 1.0 / origin, rm = 1.0 / mid, r1 = 1.0 / extremity;
    const double c1 = 4.0 * rm - 3.0 * r0 - r1, c2 = 2.0 * (r0 + r1 - 2.0 * rm);
    return r0 / (k + 1) + c1 / (k + 2) + c2 / (k + 3);
  }
};
constexpr Stations kArea3{0.12, 0.08, 0.10};
constexpr Stations kIy3{3.0e-3, 2.0e-3, 2.5e-3};
constexpr Stations kIz3{4.0e-3, 2.5e-3, 3.0e-3};

Props station(double sx, double iy, double iz) { return Props{.sx = sx, .ix = kIx, .iy = iy, .iz = iz}; }

// A bar along X from node 1 to node 2, node 1 clamped, node 2 free or clamped (then an unloaded
// cantilever beyond it keeps the model solvable); section 2 varies parabolically, material 1 has
// a thermal coefficient.
Builder varying_bar(bool clamped_far_end) {
  Builder b;
  b.model.materials[0].alpha_temp = kAlpha;
  const Id varying = b.add_section(SectionVarPara{station(kArea3.origin, kIy3.origin, kIz3.origin),
                                                 station(kArea3.mid, kIy3.mid, kIz3.mid),
                                                 station(kArea3.extremity, kIy3.extremity, kIz3.extremity)});
  b.node(0.0);
  b.node(kL);
  b.bar(1, 2).section = varying;
  b.support(1, kFixed);
  if (clamped_far_end) {
    b.support(2, kFixed);
    b.node(2.0 * kL);
    b.bar(2, 3);
  }
  return b;
}

// Generalized strain (εx, κx, κy, κz) along the bar, zero outside [lo, hi], plus a concentrated
// strain jump·δ(x − jump_at·L) (a dislocation: the jumps of u, θx, −θy, θz across the section).
struct StrainField {
  std::function<std::array<double, 4>(double)> at = [](double) { return std::array<double, 4>{}; };
  double lo = 0.0, hi = 1.0;
  double jump_at = 0.0;
  std::array<double, 4> jump{};

  // ∫ εᵢ(ξ)·ξᵏ dξ over [lo, hi]: 3-point Gauss, exact for strains up to quadratic.
  double moment(std::size_t i, int k) const {
    const double r = std::sqrt(0.6), m = (lo + hi) / 2, h = (hi - lo) / 2;
    double sum = 0.0;
    for (const auto& [x, w] : {std::pair{m - r * h, 5.0}, std::pair{m, 8.0}, std::pair{m + r * h, 5.0}})
      sum += w * at(x)[i] * std::pow(x, k);
    return h * sum / 9.0 + jump[i] * std::pow(jump_at, k) / kL;
  }
  // Free end of the bar clamped at its origin, u = ∫εx, θx = ∫κx, v″ = κz, w″ = κy, θy = −w′.
  std::array<double, 6> free_end() const {
    return {kL * moment(0, 0),
            kL * kL * (moment(3, 0) - moment(3, 1)),
            kL * kL * (moment(2, 0) - moment(2, 1)),
            kL * moment(1, 0),
            -kL * moment(2, 0),
            kL * moment(3, 0)};
  }
};

// The thermal strain: εx = α·dt, κy = −α·gz, κz = −α·gy (a bar heated on top hogs).
StrainField thermal_field(double dt, double gy, double gz) {
  return {[=](double) { return std::array<double, 4>{kAlpha * dt, 0.0, -kAlpha * gz, -kAlpha * gy}; }};
}

struct StrainRow {
  const char* name;
  Load load;
  StrainField field;
};

std::vector<StrainRow> strain_rows() {
  const std::array<double, 4> e0{2e-4, 1e-4, -3e-4, 4e-4}, em{-1e-4, 2e-4, 1e-4, -2e-4}, e1{3e-4, -1e-4, 2e-4, 1e-4};
  const auto lerp = [](const std::array<double, 4>& a, const std::array<double, 4>& b, double t) {
    std::array<double, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
    return out;
  };
  return {
      {"thermal", load::Thermal{1, 30.0, 4.0, -6.0}, thermal_field(30.0, 4.0, -6.0)},
      {"imposed strain", load::ImposedStrain{1, e0[0], e0[1], e0[2], e0[3]}, {[=](double) { return e0; }}},
      {"imposed strain on [0.2, 0.7]", load::ImposedStrainLinear{1, 0.2, 0.7, e0, e1},
       {[=](double xi) { return lerp(e0, e1, (xi - 0.2) / 0.5); }, 0.2, 0.7}},
      {"parabolic imposed strain", load::ImposedStrainParabolic{1, e0, em, e1},
       {[=](double xi) {
          std::array<double, 4> out{};
          for (std::size_t i = 0; i < 4; ++i)
            out[i] = e0[i] * (1 - xi) * (1 - 2 * xi) + em[i] * 4 * xi * (1 - xi) + e1[i] * xi * (2 * xi - 1);
          return out;
        }}},
      {"dislocation", load::Dislocation{1, 0.3, e0}, {.lo = 0.0, .hi = 0.0, .jump_at = 0.3, .jump = e0}},
  };
}

double largest_end_force(const BarForces& b) {
  double m = 0.0;
  for (double f : b.f_local) m = std::max(m, std::abs(f));
  return m;
}

// A cantilever on a varying section is statically determinate: any imposed strain moves its tip
// by the strain's free displacement and leaves it free of stress.
TEST(VaryingSectionStrains, FreeCantileverMovesByTheFreeStrainAndStaysUnstressed) {
  for (const StrainRow& row : strain_rows()) {
    SCOPED_TRACE(row.name);
    Builder b = varying_bar(false);
    b.load_case({row.load});
    const StaticResults r = solve_static(b.model);
    const auto want = row.field.free_end();
    const double scale = *std::max_element(want.begin(), want.end(),
                                           [](double x, double y) { return std::abs(x) < std::abs(y); });
    for (std::size_t c = 0; c < 6; ++c)
      EXPECT_NEAR(*r.node_disp(0, 2, c), want[c], 1e-9 * std::abs(scale)) << "component " << c;
    // Against the forces a clamped bar would carry, E·A·ε.
    EXPECT_LE(largest_end_force(r.cases[0].bar_forces[0]), 1e-9 * kE * kArea3.origin * 1e-3);
  }
}

// A transverse slip is no strain: the cantilever's tip moves by the slip, unrotated and unstressed.
TEST(VaryingSectionStrains, FreeCantileverMovesByAShearSlip) {
  Builder b = varying_bar(false);
  b.load_case({load::ShearDislocation{1, 0.6, 1e-3, -2e-3}});
  const StaticResults r = solve_static(b.model);
  const std::array<double, 6> want{0.0, 1e-3, -2e-3, 0.0, 0.0, 0.0};
  for (std::size_t c = 0; c < 6; ++c) EXPECT_NEAR(*r.node_disp(0, 2, c), want[c], 1e-12) << "component " << c;
  EXPECT_LE(largest_end_force(r.cases[0].bar_forces[0]), 1e-9 * kE * kIz3.mid * 1e-3);
}

// Clamped at both ends: the axial force is −∫εx dx / ∫dx/(EA); the moments are linear with
// ∫(M/EI ± κ)dx = 0 and ∫(L − x)(M/EI ± κ)dx = 0 (v″ = Mz/EIz + κz, w″ = −My/EIy + κy).
TEST(VaryingSectionStrains, ClampedBarCarriesTheForcesOfTheIntegratedFlexibilities) {
  for (const StrainRow& row : strain_rows()) {
    SCOPED_TRACE(row.name);
    Builder b = varying_bar(true);
    b.load_case({row.load});
    const StaticResults r = solve_static(b.model);
    const BarForces& bar = r.cases[0].bar_forces[0];
    const StrainField& f = row.field;

    const double n = -f.moment(0, 0) / (kArea3.reciprocal_moment(0) / kE);
    for (double xi : {0.0, 0.4, 1.0}) EXPECT_NEAR(bar.force_at(kN, xi), n, 1e-9 * std::abs(n)) << xi;

    // M = a + b·ξ with a·I0 + b·I1 = s·∫κ and a·(I0 − I1) + b·(I1 − I2) = s·∫κ(1 − ξ).
    const auto moments = [&](const Stations& inertia, std::size_t strain, double sign) {
      const double i0 = inertia.reciprocal_moment(0) / kE, i1 = inertia.reciprocal_moment(1) / kE,
                   i2 = inertia.reciprocal_moment(2) / kE;
      const double r1 = sign * f.moment(strain, 0), r2 = sign * (f.moment(strain, 0) - f.moment(strain, 1));
      const double det = i0 * (i1 - i2) - i1 * (i0 - i1);
      const double a = (r1 * (i1 - i2) - i1 * r2) / det, bb = (i0 * r2 - (i0 - i1) * r1) / det;
      return std::pair{a, a + bb};
    };
    const auto [mz0, mz1] = moments(kIz3, 3, -1.0);
    const auto [my0, my1] = moments(kIy3, 2, 1.0);
    const double m_scale = std::max({std::abs(mz0), std::abs(mz1), std::abs(my0), std::abs(my1)});
    EXPECT_NEAR(bar.force_at(kMz, 0.0), mz0, 1e-9 * m_scale);
    EXPECT_NEAR(bar.force_at(kMz, 1.0), mz1, 1e-9 * m_scale);
    EXPECT_NEAR(bar.force_at(kMy, 0.0), my0, 1e-9 * m_scale);
    EXPECT_NEAR(bar.force_at(kMy, 1.0), my1, 1e-9 * m_scale);
  }
}

// A cantilever along X whose axis is offset by e along Y from its nodes: its weight q per length
// hangs on the offset axis, so the clamp also resists the torque e·q·L, the bar itself does not
// twist, and the result is that of the same load given as a uniform bar load.
TEST(OffsetSelfWeight, CantileverCarriesTheTorqueOfItsWeight) {
  const double e = 0.3, rho = 2500.0, q = rho * kArea * 9.81;
  const auto cantilever = [&](Load load) {
    Builder b;
    b.model.materials[0].rho = rho;
    b.node(0.0);
    b.node(kL);
    Bar& bar = b.bar(1, 2);
    bar.ecc_or = Vec3{0.0, e, 0.0};
    bar.ecc_ex = bar.ecc_or;
    b.support(1, kFixed);
    b.load_case({std::move(load)});
    return solve_static(b.model);
  };
  const StaticResults weight = cantilever(load::SelfWeight{{0.0, 0.0, -9.81}});
  const StaticResults uniform_load = cantilever(uniform(1, -q));

  const double tip = q * std::pow(kL, 4) / (8.0 * kE * kIy);
  EXPECT_NEAR(*weight.reaction(0, 1, kDz), q * kL, 1e-12 * q * kL);
  EXPECT_NEAR(*weight.reaction(0, 1, kRx), e * q * kL, 1e-12 * q * kL);
  EXPECT_NEAR(*weight.reaction(0, 1, kRy), -q * kL * kL / 2.0, 1e-12 * q * kL * kL);
  EXPECT_NEAR(*weight.node_disp(0, 2, kDz), -tip, 1e-9 * tip);
  EXPECT_NEAR(*weight.node_disp(0, 2, kRx), 0.0, 1e-12 * tip / kL);
  EXPECT_NEAR(weight.cases[0].bar_forces[0].force_at(3, 0.0), 0.0, 1e-12 * q * kL);

  const CaseResult& a = weight.cases[0];
  const CaseResult& b = uniform_load.cases[0];
  for (std::size_t i = 0; i < a.u_full.size(); ++i) {
    EXPECT_NEAR(a.u_full[i], b.u_full[i], 1e-12 * tip) << "u " << i;
    EXPECT_NEAR(a.reactions[i], b.reactions[i], 1e-12 * q * kL * kL) << "reaction " << i;
  }
  for (double xi : {0.0, 0.3, 0.8, 1.0})
    for (std::size_t c = 0; c < 6; ++c)
      EXPECT_NEAR(a.bar_forces[0].force_at(c, xi), b.bar_forces[0].force_at(c, xi), 1e-12 * q * kL * kL)
          << c << " at " << xi;
}

// A simply supported beam with a point load, a patch and its weight; the case combined with
// itself as ½ + ½ over and over.
StaticResults loaded_beam(std::vector<Load> extra = {}) {
  Builder b = continuous_beam(1, kL);
  b.model.materials[0].rho = 2500.0;
  std::vector<Load> loads = {point(1, 0.3, -40.0),
                             load::BarLinear{1, LoadFrame::Global, {0, 0, -3.0}, {0, 0, -7.0}, 0.2, 0.6},
                             load::SelfWeight{}};
  for (Load& l : extra) loads.push_back(std::move(l));
  b.load_case(std::move(loads));
  return solve_static(b.model);
}

TEST(CombinationDepth, CombiningACombinationCarriesEachLoadOnce) {
  const StaticResults base = loaded_beam();
  ASSERT_EQ(base.cases[0].bar_forces[0].local_loads.size(), 2u);
  StaticResults r = base;
  for (int level = 1; level <= 30; ++level) {
    r = *r.combination({{0, 0.5}, {0, 0.5}});
    ASSERT_EQ(r.cases[0].bar_forces[0].local_loads.size(), 2u) << "level " << level;
  }
  const BarForces& got = r.cases[0].bar_forces[0];
  const BarForces& want = base.cases[0].bar_forces[0];
  for (double xi : {0.1, 0.3, 0.45, 0.6, 0.9}) {
    const auto f = got.forces_at(xi), fw = want.forces_at(xi);
    const auto d = got.local_disp_at(xi), dw = want.local_disp_at(xi);
    for (std::size_t c = 0; c < 6; ++c) {
      EXPECT_NEAR(f[c], fw[c], 1e-12 * 200.0) << c << " at " << xi;
      EXPECT_NEAR(d[c], dw[c], 1e-12 * std::abs(want.local_disp_at(0.5)[kDz])) << c << " at " << xi;
    }
  }
  // Loads at distinct positions stay distinct, in order of first appearance.
  const StaticResults other = loaded_beam({point(1, 0.7, -5.0)});
  StaticResults both = base;
  both.cases.push_back(other.cases[0]);
  const CaseResult mixed = *both.combine_cases({{0, 1.0}, {1, 2.0}, {0, -1.0}});
  const auto& carried = mixed.bar_forces[0].local_loads;
  ASSERT_EQ(carried.size(), 3u);
  EXPECT_EQ(std::get<brq_analysis::BarPointLoad>(carried[0]).force[2], -80.0);  // (1 + 2 − 1)·(−40)
  EXPECT_EQ(std::get<brq_analysis::BarPointLoad>(carried[2]).at, 0.7);
}

// A part-length load over a range far below rounding adds nothing: the case is the case
// without it, bit for bit, and reads no NaN along the bar.
TEST(VanishingPatch, AddsNothing) {
  const StaticResults plain = loaded_beam();
  for (const double x2 : {1e-310, 4.9e-324, 1e-13}) {
    SCOPED_TRACE(x2);
    const StaticResults r =
        loaded_beam({load::BarLinear{1, LoadFrame::Global, {0, 0, -1.0}, {0, 0, -5.0}, 0.0, x2}});
    EXPECT_EQ(r.cases[0].u_full, plain.cases[0].u_full);
    EXPECT_EQ(r.cases[0].reactions, plain.cases[0].reactions);
    EXPECT_EQ(r.cases[0].bar_forces, plain.cases[0].bar_forces);
    for (double xi : {0.0, 1e-310, 0.5, 1.0}) {
      const auto f = r.cases[0].bar_forces[0].forces_at(xi);
      const auto d = r.cases[0].bar_forces[0].local_disp_at(xi);
      for (std::size_t c = 0; c < 6; ++c) {
        EXPECT_TRUE(std::isfinite(f[c])) << c << " at " << xi;
        EXPECT_TRUE(std::isfinite(d[c])) << c << " at " << xi;
      }
    }
  }
}

}  // namespace
