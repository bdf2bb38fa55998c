// Co-rotational element: zero state, rigid motions, guards and the consistent tangent.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/corot/corot_element.hpp"
#include "brq_analysis/corot/rotation.hpp"
#include "brq_elements/matrix12.hpp"
#include "corot/narrow_path.hpp"
#include "corot_fixtures.hpp"

namespace {

using namespace corot_fixtures;
using brq_analysis::corot::CorotElement;
using brq_analysis::corot::CorotElementEval;
using brq_analysis::corot::CorotInvalid;
using brq_elements::Vec12;

enum class Variant { Plain, Offsets, Releases, Soil };

// A skew bar with a roll angle in space, with one feature added.
CorotElement skew_element(Variant v, Vec3 far = {1.4, 0.4, 0.6}, double roll = 0.3) {
  Builder b = unit_builder(AnalysisOption::Spatiale, 50.0);
  const Id a = b.node(0.2, -0.1, 0.3);
  const Id c = b.node(far.x, far.y, far.z);
  b.support(a, frame_fixtures::kFixed);
  Bar& bar = b.bar(a, c);
  bar.beta = roll;
  if (v == Variant::Offsets) {
    bar.ecc_or = Vec3{0.05, -0.1, 0.2};
    bar.ecc_ex = Vec3{-0.1, 0.0, 0.15};
  }
  if (v == Variant::Releases) bar.releases.rz_ex = true;
  if (v == Variant::Soil) bar.soil = SoilProps{3.0, 5.0, 7.0, 2.0};
  return element_of(b.model);
}

CorotElementEval ok(const brq_analysis::corot::CorotEvalResult& r) {
  if (auto* bad = std::get_if<CorotInvalid>(&r)) ADD_FAILURE() << bad->message();
  return std::get<CorotElementEval>(r);
}

double max_abs(const brq_elements::Mat12& m) {
  double a = 0.0;
  for (double v : m) a = std::max(a, std::fabs(v));
  return a;
}

// Rigid motion of both nodes: rotation vector psi about the origin plus a translation t.
Vec12 rigid_motion(const CorotElement& el, const std::array<double, 3>& psi, const std::array<double, 3>& t,
                   const std::array<double, 3>& xa, const std::array<double, 3>& xb) {
  const auto r = brq_analysis::corot::rotation_of(psi);
  Vec12 d{};
  for (int k = 0; k < 2; ++k) {
    const auto& x = k == 0 ? xa : xb;
    for (int i = 0; i < 3; ++i) {
      double rx = 0.0;
      for (int j = 0; j < 3; ++j) rx += r[3 * i + j] * x[j];
      d[6 * k + i] = rx - x[i] + t[i];
      d[6 * k + 3 + i] = psi[i];
    }
  }
  (void)el;
  return d;
}

TEST(CorotElement, AtZeroTheTangentIsTheLinearStiffnessTurnedByR0) {
  const CorotElement el = skew_element(Variant::Plain);
  const CorotElementEval ev = ok(el.eval(Vec12{}));
  const brq_elements::Mat12 expected = brq_elements::transform_to_global(el.k_local, el.r0);
  const double scale = max_abs(expected);
  for (std::size_t k = 0; k < 144; ++k) EXPECT_NEAR(ev.k_global[k], expected[k], 1e-13 * scale) << k;
  for (double f : ev.f_global) EXPECT_NEAR(f, 0.0, 1e-12);
  for (double f : ev.f_local) EXPECT_NEAR(f, 0.0, 1e-12);
}

// Members in any axes, with each feature: the unloaded state must carry no force at all, and a
// deformation far below eps·l0 must give the forces of the tangent there (not rounding of the
// chord and axes, which a member across the global axes met at components of order one).
struct OrientedMember {
  const char* name;
  CorotElement el;
  bool in_member_axes;
};

// A member along -Z whose end offsets lie across it (binary fractions: the chord is exact).
CorotElement vertical_with_offsets() {
  Builder b = unit_builder(AnalysisOption::Spatiale, 50.0);
  const Id a = b.node(0.0, 0.0, 0.0), c = b.node(0.25, -0.5, -2.0);
  b.support(a, frame_fixtures::kFixed);
  Bar& bar = b.bar(a, c);
  bar.ecc_or = Vec3{0.5, 0.25, 0.125};
  bar.ecc_ex = Vec3{0.25, 0.75, -0.5};
  return element_of(b.model);
}

std::vector<OrientedMember> oriented_members() {
  return {{"skew with a roll", skew_element(Variant::Plain), true},
          {"skew with offsets", skew_element(Variant::Offsets), true},
          {"skew with a release", skew_element(Variant::Releases), true},
          {"skew on a bed", skew_element(Variant::Soil), true},
          {"inclined in XY", skew_element(Variant::Plain, {1.4, 0.8, 0.3}, 0.0), true},
          {"along X with a roll", skew_element(Variant::Plain, {1.4, -0.1, 0.3}, 0.3), true},
          {"along Y", skew_element(Variant::Plain, {0.2, 2.3, 0.3}, 0.0), false},
          {"along Z, offsets across", vertical_with_offsets(), false}};
}

TEST(CorotElement, AtRestEveryMemberIsFreeOfForce) {
  for (const OrientedMember& m : oriented_members()) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(m.el.in_member_axes, m.in_member_axes);
    const CorotElementEval ev = ok(m.el.eval(Vec12{}));
    for (double f : ev.f_global) EXPECT_EQ(f, 0.0);
    for (double f : ev.f_local) EXPECT_EQ(f, 0.0);
    for (double s : ev.deformations) EXPECT_EQ(s, 0.0);
  }
}

TEST(CorotElement, DeformationsFarBelowTheLengthsRoundingGiveTheTangentsForces) {
  const Vec12 deform{0.01, -0.02, 0.015, 0.03, -0.01, 0.02, -0.012, 0.03, 0.02, 0.04, -0.03, 0.02};
  for (const OrientedMember& m : oriented_members()) {
    const brq_elements::Mat12 k = ok(m.el.eval(Vec12{})).k_global;
    for (double scale : {1e-20, 1e-13}) {
      SCOPED_TRACE(testing::Message() << m.name << "; scale " << scale);
      Vec12 d{};
      for (std::size_t j = 0; j < 12; ++j) d[j] = scale * deform[j];
      const Vec12 f = ok(m.el.eval(d)).f_global;
      Vec12 linear{};
      double size = 0.0;
      for (std::size_t i = 0; i < 12; ++i) {
        for (std::size_t j = 0; j < 12; ++j) linear[i] += k[12 * i + j] * d[j];
        size = std::max(size, std::fabs(linear[i]));
      }
      for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(f[i], linear[i], 1e-9 * size) << i;
    }
  }
}

TEST(CorotElement, RigidMotionsGiveNoDeformationAndNoForce) {
  for (Variant v : {Variant::Plain, Variant::Offsets}) {
    const CorotElement el = skew_element(v);
    // Nodes: the member ends minus the offsets.
    std::array<double, 3> xa = el.end_a, xb = el.end_b;
    if (el.eccentricity) {
      xa = {xa[0] - el.eccentricity->origin.x, xa[1] - el.eccentricity->origin.y, xa[2] - el.eccentricity->origin.z};
      xb = {xb[0] - el.eccentricity->extremity.x, xb[1] - el.eccentricity->extremity.y,
            xb[2] - el.eccentricity->extremity.z};
    }
    for (double angle : {0.1, 0.2499, 0.25, 1.3, 3.0, 3.1015}) {
      SCOPED_TRACE(angle);
      const std::array<double, 3> axis{0.48, -0.6, 0.64};
      const Vec12 d = rigid_motion(el, {angle * axis[0], angle * axis[1], angle * axis[2]}, {0.3, -2.0, 0.7}, xa, xb);
      const CorotElementEval ev = ok(el.eval(d));
      for (double s : ev.deformations) EXPECT_NEAR(s, 0.0, 1e-13);
      for (double f : ev.f_global) EXPECT_NEAR(f, 0.0, 1e-10);
    }
  }
}

// Central differences of f_global against k_global, at states on both sides of the 0.25 switch.
TEST(CorotElement, TangentMatchesCentralDifferences) {
  for (Variant v : {Variant::Plain, Variant::Offsets, Variant::Releases, Variant::Soil}) {
    const CorotElement el = skew_element(v);
    for (double angle : {0.0, 0.12, 0.24, 0.26, 0.9}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(v)) + " angle " + std::to_string(angle));
      // A rigid rotation of the member ends plus a small deformation.
      Vec12 d = rigid_motion(el, {angle * 0.6, -angle * 0.48, angle * 0.64}, {0.1, 0.0, -0.05}, el.end_a, el.end_b);
      const Vec12 deform{0.01, -0.02, 0.015, 0.0, 0.0, 0.0, -0.012, 0.03, 0.02, 0.04, -0.03, 0.02};
      for (std::size_t k = 0; k < 12; ++k) d[k] += deform[k];
      const CorotElementEval ev = ok(el.eval(d));
      const double h = 1e-6;
      const double scale = max_abs(ev.k_global);
      for (std::size_t j = 0; j < 12; ++j) {
        Vec12 dp = d, dm = d;
        dp[j] += h;
        dm[j] -= h;
        const Vec12 fp = ok(el.eval(dp)).f_global, fm = ok(el.eval(dm)).f_global;
        for (std::size_t i = 0; i < 12; ++i)
          EXPECT_NEAR(ev.k_global[12 * i + j], (fp[i] - fm[i]) / (2 * h), 2e-7 * scale) << i << "," << j;
      }
    }
  }
}

// A member without offsets is evaluated on jets of the variables each quantity depends on; zero
// offsets take the path on all twelve variables, whose values these must equal bit for bit.
TEST(CorotElement, ZeroOffsetsGiveTheSameBits) {
  for (Variant v : {Variant::Plain, Variant::Releases, Variant::Soil}) {
    const CorotElement narrow = skew_element(v);
    CorotElement general = narrow;
    general.eccentricity = CorotElement::Offsets{};
    struct State {
      double angle;
      std::array<double, 3> axis;
      double deform;  // multiple of a fixed deformation
    };
    for (const State& s : {State{0.0, {1.0, 0.0, 0.0}, 1.0}, State{0.2, {0.48, -0.6, 0.64}, 1.0},
                           State{0.26, {0.0, 0.0, 1.0}, -2.0}, State{1.3, {0.6, 0.0, -0.8}, 0.5},
                           State{3.0, {0.48, 0.6, 0.64}, 0.2}}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(v)) + " angle " + std::to_string(s.angle));
      Vec12 d = rigid_motion(narrow, {s.angle * s.axis[0], s.angle * s.axis[1], s.angle * s.axis[2]},
                             {0.1, -0.3, 0.05}, narrow.end_a, narrow.end_b);
      const Vec12 deform{0.01, -0.02, 0.015, 0.03, -0.01, 0.02, -0.012, 0.03, 0.02, 0.04, -0.03, 0.02};
      for (std::size_t k = 0; k < 12; ++k) d[k] += s.deform * deform[k];
      const CorotElementEval a = ok(narrow.eval(d)), b = ok(general.eval(d));
      auto same = [](const auto& x, const auto& y) {
        for (std::size_t k = 0; k < x.size(); ++k)
          if (std::bit_cast<std::uint64_t>(x[k]) != std::bit_cast<std::uint64_t>(y[k])) return false;
        return true;
      };
      EXPECT_TRUE(same(a.k_global, b.k_global));
      EXPECT_TRUE(same(a.f_global, b.f_global));
      EXPECT_TRUE(same(a.f_local, b.f_local));
      EXPECT_TRUE(same(a.deformations, b.deformations));
      EXPECT_EQ(a.axial_rounding, b.axial_rounding);
      EXPECT_EQ(a.rotation_rounding, b.rotation_rounding);
    }
  }
}

bool same_bits(const CorotElementEval& x, const CorotElementEval& y) {
  auto same = [](const auto& a, const auto& b) {
    for (std::size_t k = 0; k < a.size(); ++k)
      if (std::bit_cast<std::uint64_t>(a[k]) != std::bit_cast<std::uint64_t>(b[k])) return false;
    return true;
  };
  return same(x.k_global, y.k_global) && same(x.f_global, y.f_global) && same(x.f_local, y.f_local) &&
         same(x.deformations, y.deformations) &&
         std::bit_cast<std::uint64_t>(x.axial_rounding) == std::bit_cast<std::uint64_t>(y.axial_rounding) &&
         std::bit_cast<std::uint64_t>(x.rotation_rounding) == std::bit_cast<std::uint64_t>(y.rotation_rounding);
}

// Two elements evaluated side by side give each one's own bits; pairs that cannot share the
// arithmetic are refused, and the caller evaluates them alone.
TEST(CorotElement, PairedEvaluationGivesEachElementsOwnBits) {
  const Vec12 deform{0.01, -0.02, 0.015, 0.03, -0.01, 0.02, -0.012, 0.03, 0.02, 0.04, -0.03, 0.02};
  // A rigid rotation of the member ends by `angle` plus `scale` times a deformation.
  auto state = [&](const CorotElement& el, double angle, double scale) {
    Vec12 d = rigid_motion(el, {angle * 0.6, -angle * 0.48, angle * 0.64}, {0.1, -0.3, 0.05}, el.end_a, el.end_b);
    for (std::size_t k = 0; k < 12; ++k) d[k] += scale * deform[k];
    return d;
  };
  const CorotElement plain = skew_element(Variant::Plain);
  const CorotElement other = skew_element(Variant::Plain, {-0.9, 2.1, 1.7}, -1.1);  // longer, other roll
  const CorotElement released = skew_element(Variant::Releases);
  const CorotElement bedded = skew_element(Variant::Soil);
  const CorotElement offset = skew_element(Variant::Offsets);
  const CorotElement along_y = skew_element(Variant::Plain, {0.2, 2.3, 0.3}, 0.0);
  const CorotElement along_x = skew_element(Variant::Plain, {1.4, -0.1, 0.3}, 0.0);
  Vec12 not_finite = state(other, 0.1, 1.0);
  not_finite[7] = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    const CorotElement &a, &b;
    Vec12 da, db;
    bool paired;
  };
  const Case cases[] = {
      {"two members, rotations across the series switch", plain, other, state(plain, 0.2, 1.0),
       state(other, 0.9, -2.0), true},
      {"the same member twice", plain, plain, state(plain, 2.9, 0.5), state(plain, 0.0, 0.0), true},
      {"a bed on one of them", bedded, plain, state(bedded, 0.26, 1.0), state(plain, 0.24, 1.0), true},
      {"both released alike", released, released, state(released, 0.1, 1.0), state(released, 1.3, 0.2), true},
      {"released and not: other zero terms", plain, released, state(plain, 0.1, 1.0), state(released, 0.1, 1.0),
       false},
      {"offsets", plain, offset, state(plain, 0.1, 1.0), state(offset, 0.1, 1.0), false},
      {"two members along global axes", along_y, along_x, state(along_y, 0.3, 1.0), state(along_x, 1.2, -0.5), true},
      {"one in its own axes, one along global ones", plain, along_y, state(plain, 0.1, 1.0),
       state(along_y, 0.1, 1.0), false},
      {"past the local rotation guard", plain, other, state(plain, 0.1, 1.0), state(other, 0.0, 30.0), false},
      {"past the chart", plain, other, state(plain, 3.2, 0.0), state(other, 0.1, 1.0), false},
      {"a NaN displacement", plain, other, state(plain, 0.1, 1.0), not_finite, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CorotElementEval pa, pb, alone_a, alone_b;
    const bool paired = CorotElement::eval_pair_into(c.a, c.b, c.da, c.db, pa, pb);
    EXPECT_EQ(paired, c.paired);
    if (!paired) continue;
    ASSERT_FALSE(c.a.eval_into(c.da, alone_a));
    ASSERT_FALSE(c.b.eval_into(c.db, alone_b));
    EXPECT_TRUE(same_bits(pa, alone_a));
    EXPECT_TRUE(same_bits(pb, alone_b));

    // The lanes built for any x86-64 and for AVX2 (the one picked above, where the processor has
    // it) agree bit for bit.
    if (!brq_analysis::corot::detail::avx2_available()) continue;
    std::array<brq_analysis::corot::detail::Pair, 12> d;
    for (std::size_t i = 0; i < 12; ++i) d[i] = brq_analysis::corot::detail::Pair{c.da[i], c.db[i]};
    const auto el = brq_analysis::corot::detail::paired(c.a, c.b);
    CorotElementEval base_a, base_b, avx_a, avx_b;
    ASSERT_TRUE(brq_analysis::corot::detail::evaluate_lanes_baseline(el, d, base_a, base_b));
    ASSERT_TRUE(brq_analysis::corot::detail::evaluate_lanes_avx2(el, d, avx_a, avx_b));
    EXPECT_TRUE(same_bits(base_a, avx_a));
    EXPECT_TRUE(same_bits(base_b, avx_b));
  }
}

// The axial rounding measure counts end travel along the deformed chord only: sliding across the
// chord does not stretch it, and an offset end moves with its node's rotation.
TEST(CorotElement, AxialRoundingFollowsEndTravelAlongTheChord) {
  constexpr double kEa = 1e6, kAx = kEa / 1.5;  // member from (0.5, 0) to (2, 0)
  Builder b = unit_builder(AnalysisOption::Plane, kEa);
  const Id a = b.node(0.0, 0.0), c = b.node(2.0, 0.0);
  b.support(a, frame_fixtures::kFixed);
  b.bar(a, c).ecc_or = Vec3{0.5, 0.0, 0.0};
  const CorotElement el = element_of(b.model);
  const double psi = 0.4;  // rotation of node a about Z swings its offset end by (0.5·(cos ψ − 1), 0.5·sin ψ)
  const double dax = 0.5 * (std::cos(psi) - 1.0), day = 0.5 * std::sin(psi);
  const double cx = 1.5 - dax, cy = -day, ln = std::hypot(cx, cy);
  struct Case {
    const char* name;
    Vec12 d;
    double expected;
  };
  const Case cases[] = {
      {"at rest", Vec12{}, 0.0},
      {"both ends slide along the chord", Vec12{0.3, 0, 0, 0, 0, 0, 0.3, 0, 0, 0, 0, 0}, kAx * 0.6},
      {"both ends slide across the chord", Vec12{0, 0.3, 0, 0, 0, 0, 0, 0.3, 0, 0, 0, 0}, 0.0},
      {"offset end swung by its node", Vec12{0, 0, 0, 0, 0, psi, 0, 0, 0, 0, 0, 0},
       kAx * (std::fabs(cx) * std::fabs(dax) + std::fabs(cy) * std::fabs(day)) / ln},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_NEAR(ok(el.eval(k.d)).axial_rounding, k.expected, 1e-9 * kEa);
  }
}

TEST(CorotElement, ReleasedEndRotationCarriesNoMoment) {
  const CorotElement el = skew_element(Variant::Releases);
  const Vec12 d{0.01, -0.02, 0.015, 0.1, 0.05, -0.2, -0.012, 0.03, 0.02, 0.3, -0.1, 0.2};
  const CorotElementEval ev = ok(el.eval(d));
  EXPECT_EQ(ev.f_local[11], 0.0);
  EXPECT_NE(ev.f_local[10], 0.0);
}

struct GuardCase {
  const char* name;
  Vec12 d;
  CorotInvalid::Kind kind;
  const char* message;
};

TEST(CorotElement, GuardsFailInOrderWithTheirMeasure) {
  Builder b = unit_builder(AnalysisOption::Spatiale);
  cantilever(b, 1);
  const CorotElement el = element_of(b.model);  // along X: x0 = X, y0 = Y, z0 = Z
  const double limit = brq_analysis::corot::kRotationChartLimit;
  const double s75 = std::asin(0.75);
  const double half_pi = std::acos(-1.0) / 2;
  const GuardCase cases[] = {
      {"chart limit at the origin", {0, 0, 0, 0, 0, limit, 0, 0, 0, 0, 0, 4.0}, CorotInvalid::Kind::RotationChartLimit,
       "nodal rotation |theta| = 3.102 rad reaches the v1 rotation-vector chart limit (pi); rotations beyond pi need a later NL-2.x lift"},
      {"chart limit at the extremity", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -3.2, 0}, CorotInvalid::Kind::RotationChartLimit,
       "nodal rotation |theta| = 3.200 rad reaches the v1 rotation-vector chart limit (pi); rotations beyond pi need a later NL-2.x lift"},
      {"chord collapse", {0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0}, CorotInvalid::Kind::ChordCollapse,
       "deformed chord collapsed (ln/l0 = 0.000e0)"},
      {"auxiliary parallel", {0, 0, 0, 0, 0, -half_pi, 0, 0, 0, 0, 0, -half_pi}, CorotInvalid::Kind::AuxiliaryParallel,
       nullptr},
      {"local rotation", {0, 0, 0, 0, 0, s75, 0, 0, 0, 0, 0, 0}, CorotInvalid::Kind::LocalRotationGuard,
       "local deformational rotation |s| = 0.750 exceeds the EICR small-local-rotation guard 0.7 (refine the mesh or add substeps)"},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = el.eval(c.d);
    ASSERT_TRUE(std::holds_alternative<CorotInvalid>(r));
    const CorotInvalid& bad = std::get<CorotInvalid>(r);
    EXPECT_EQ(bad.kind, c.kind);
    if (c.message) {
      EXPECT_EQ(bad.message(), c.message);
    }
  }
  // Just inside each limit passes.
  EXPECT_TRUE(std::holds_alternative<CorotElementEval>(
      el.eval({0, 0, 0, 0, 0, std::nextafter(limit, 0.0), 0, 0, 0, 0, 0, std::nextafter(limit, 0.0)})));
  EXPECT_TRUE(std::holds_alternative<CorotElementEval>(el.eval({0, 0, 0, 0, 0, std::asin(0.69), 0, 0, 0, 0, 0, 0})));
}

TEST(CorotElement, RotationCoefficientsAreContinuousAtTheSeriesSwitch) {
  const auto below = brq_analysis::corot::rot_coeffs(std::nextafter(0.25, 0.0));
  const auto above = brq_analysis::corot::rot_coeffs(0.25);
  // a4 and a5 lose digits to cancellation in closed form: the reason for the series.
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(below[k], above[k], 1e-11 * std::fabs(above[k])) << k;
  const auto zero = brq_analysis::corot::rot_coeffs(0.0);
  EXPECT_EQ(zero[0], 1.0);
  EXPECT_EQ(zero[1], 0.5);
  EXPECT_EQ(zero[2], 1.0 / 6.0);
  EXPECT_EQ(zero[3], -1.0 / 12.0);
  EXPECT_EQ(zero[4], -1.0 / 60.0);
}

}  // namespace

namespace {

// J(ψ)ᵀ·g is the generalized force of a spatial moment g: its work on a small rotation δψ equals
// g·δω with the spin δω of R(ψ + δψ)·R(ψ)ᵀ. Its derivative d_jl_t_g matches central differences,
// below and above the series switch.
TEST(CorotRotation, MomentThroughTheJacobianAndItsDerivative) {
  using brq_analysis::corot::d_jl_t_g;
  using brq_analysis::corot::jacobian_transpose_times;
  using brq_analysis::corot::Vec3;
  const Vec3 g{0.7, -1.3, 0.4};
  for (const Vec3& psi : {Vec3{0.05, -0.1, 0.12}, Vec3{0.9, 1.4, -0.6}, Vec3{0.0, 0.0, 0.0}}) {
    const Vec3 jt_g = jacobian_transpose_times(psi, g);
    const auto r = brq_analysis::corot::rotation_of(psi);
    const double h = 1e-6;
    for (int j = 0; j < 3; ++j) {
      Vec3 plus = psi, minus = psi;
      plus[j] += h;
      minus[j] -= h;
      // Spin of R(ψ ± h e_j)·R(ψ)ᵀ, central difference: its axial vector.
      const auto rp = brq_analysis::corot::rotation_of(plus), rm = brq_analysis::corot::rotation_of(minus);
      std::array<double, 9> w{};
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
          for (int c = 0; c < 3; ++c) w[3 * a + b] += (rp[3 * a + c] - rm[3 * a + c]) * r[3 * b + c] / (2.0 * h);
      const Vec3 spin{w[7], w[2], w[3]};
      EXPECT_NEAR(jt_g[j], g[0] * spin[0] + g[1] * spin[1] + g[2] * spin[2], 1e-8) << j;

      const Vec3 fp = jacobian_transpose_times(plus, g), fm = jacobian_transpose_times(minus, g);
      const auto d = d_jl_t_g(psi, g);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[3 * i + j], (fp[i] - fm[i]) / (2.0 * h), 1e-8) << i << " " << j;
    }
  }
  // A moment about the axis of the rotation is its own generalized force, bit for bit.
  EXPECT_EQ(jacobian_transpose_times({0.0, 0.0, 1.2}, {0.0, 0.0, -2.5}), (Vec3{0.0, 0.0, -2.5}));
}

}  // namespace
