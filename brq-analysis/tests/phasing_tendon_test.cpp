// Tendon loads on the concrete: equivalent loads of parabolic tendons and bonded strands, the
// concrete stress at the tendon level, elastic shortening, and the release of removed supports.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/tendon_loads.hpp"
#include "frame_fixtures.hpp"
#include "phasing_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::AnalysisError;
using brq_analysis::BarForces;
using brq_analysis::CaseResult;
namespace ph = brq_analysis::phasing;
namespace pre = brq_model::prestress;

// Bar length, also passed as the tendon length, so the closed forms use it as L: for f = 0.3 and P
// = 2, 8·P·f/L² = 4.8/100 = 0.048.
constexpr double kSpan = 10.0;
// Modulus of the only material; elastic shortening divides by it: 0.0015·195000·4/35000 ≈ 0.0334.
constexpr double kConcreteE = 35000.0;

// One bar along X, pinned at its origin, on a roller at its extremity.
struct Beam : phasing_fixtures::ViewParts {
  std::shared_ptr<const Model> model;
  ph::PhasingCtx ctx;

  // Builds material 1, section 1 and nodes 1 and 2 in that order, so the bar's references to
  // section 1 and material 1 and the supports' node ids line up.
  static std::shared_ptr<const Model> build() {
    ModelBuilder b;
    Material m;
    m.e = kConcreteE;
    b.add_material(m);
    b.add_section(SectionConstant{Props{.sx = 0.5, .ix = 0.02, .iy = 0.04, .iz = 0.03}});
    const Id n1 = b.add_node(0.0, 0.0, 0.0), n2 = b.add_node(kSpan, 0.0, 0.0);
    Bar bar;
    bar.n1 = n1;
    bar.n2 = n2;
    bar.section = 1;
    bar.material = 1;
    b.add_bar(bar);
    b.add_support(Support{n1, kPinned, SupportRigid{}, std::nullopt});
    // The roller leaves dx, ry and rz free, so the bar shortens without axial restraint and its
    // ends rotate in the XY bending plane: tendon loads act on a simply supported, axially free
    // beam.
    b.add_support(Support{n2, Flags6{false, true, true, true, false, false}, SupportRigid{}, std::nullopt});
    return std::make_shared<const Model>(b.model);
  }
  // Bar 1 and supports 1 and 2 are the parts that `view()` exposes to every solve in these tests.
  Beam() : model(build()), ctx(ph::PhasingCtx::create(model, std::make_shared<const brq_model::creep::TimeDependentConcrete>(), 0.0)) {
    bars = {1};
    supports = {1, 2};
  }
};

// `at` and `std::get` throw if the index is past the end or the load there is not a nodal force,
// so a wrong load order fails the test instead of reading garbage.
const load::NodalForce& nodal_at(const std::vector<Load>& loads, std::size_t i) {
  return std::get<load::NodalForce>(loads.at(i));
}

// Tendon {bar, origin, mid and extremity eccentricities, force}: all eccentricities zero give a
// zero deviation load and end forces +3 and −3 along the bar.
TEST(TendonLoads, StraightCentredTendonGivesOppositeAxialForces) {
  const Beam b;
  const auto loads = ph::tendon_full_load_set(b.ctx, {1, 0.0, 0.0, 0.0, 3.0}, std::nullopt, kSpan);
  ASSERT_EQ(loads.size(), 3u);
  EXPECT_EQ(std::get<load::BarUniform>(loads[0]).w[1], 0.0);
  EXPECT_EQ(nodal_at(loads, 1).values, (F6{3.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
  EXPECT_EQ(nodal_at(loads, 2).values, (F6{-3.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
  // Bar 9 does not exist: no anchor loads, and the full set keeps only its deviation load.
  EXPECT_TRUE(ph::tendon_anchor_loads(b.ctx, {9, 0.0, 0.0, 0.0, 3.0}).empty());
  EXPECT_EQ(ph::tendon_full_load_set(b.ctx, {9, 0.0, 0.0, 0.0, 3.0}, std::nullopt, kSpan).size(), 1u);
}

TEST(TendonLoads, ParabolicTendonGivesEightPfOverLSquared) {
  const Beam b;
  const double p = 2.0, f = 0.3;
  const auto loads = ph::tendon_full_load_set(b.ctx, {1, 0.0, -f, 0.0, p}, std::nullopt, kSpan);
  ASSERT_EQ(loads.size(), 3u);
  const auto& dev = std::get<load::BarUniform>(loads[0]);
  EXPECT_EQ(dev.frame, LoadFrame::Local);
  EXPECT_NEAR(dev.w[1], 8.0 * p * f / (kSpan * kSpan), 1e-15);
  for (std::size_t i : {1u, 2u})
    for (std::size_t k = 3; k < 6; ++k) EXPECT_EQ(nodal_at(loads, i).values[k], 0.0);
  // Each end takes −4·P·f/L = −0.24, together −0.48, balancing the deviation 0.048 over 10.
  EXPECT_NEAR(nodal_at(loads, 1).values[1], -4.0 * p * f / kSpan, 1e-15);
  EXPECT_NEAR(nodal_at(loads, 2).values[1], -4.0 * p * f / kSpan, 1e-15);

  // On a simply supported bar the tendon's moment is P times its eccentricity, its force −P.
  const CaseResult inc = b.ctx.solve_increment(b.view(), {}, loads);
  // Mid-span moment P·f = 0.6 (component 5), axial force −P = −2 (component 0).
  EXPECT_NEAR(std::abs(inc.bar_forces[0].force_at(5, 0.5)), p * f, 1e-9);
  EXPECT_NEAR(inc.bar_forces[0].force_at(0, 0.5), -p, 1e-9);
}

// Only `l_bt`, the state and the origin flag are set; the law, the extremity flag and the offsets
// keep their defaults.
pre::PretensionBond strand(pre::BenchState state, bool origin_free) {
  pre::PretensionBond bond;
  bond.l_bt = kSpan / 4.0;
  bond.state = state;
  bond.origin_transfer = origin_free;
  return bond;
}

TEST(TendonLoads, BondedStrandRampsAtItsFreeEnd) {
  const Beam b;
  const ph::Tendon t{1, 0.0, -0.2, 0.0, 5.0};
  // A strand whose origin is not a free end changes nothing: its load set is that of the plain
  // tendon.
  EXPECT_EQ(ph::tendon_full_load_set(b.ctx, t, strand(pre::BenchState::Transferred, false), kSpan),
            ph::tendon_full_load_set(b.ctx, t, std::nullopt, kSpan));
  const auto ramped = ph::tendon_full_load_set(b.ctx, t, strand(pre::BenchState::Transferred, true), kSpan);
  ASSERT_GE(ramped.size(), 3u);
  EXPECT_EQ(nodal_at(ramped, 0).values[0], 0.0) << "no axial force at a free end";
  EXPECT_DOUBLE_EQ(nodal_at(ramped, 1).values[0], -5.0);
  // The third load is the linear bond flow, axial only: with a free origin the force builds up
  // along the transmission length instead of entering at the node.
  const auto& flow = std::get<load::BarLinear>(ramped[2]);
  EXPECT_GT(flow.w1[0], 0.0);
  EXPECT_EQ(flow.w1[1], 0.0);
}

// A released strand on the pinned-roller beam, which is free to shorten: the concrete carries
// N = −P·f(x) at every abscissa, whatever the law, the free ends and the transmission length.
struct ReleasedStrand {
  // Label shown by SCOPED_TRACE.
  const char* name;
  pre::BondLaw law;
  double l_bt;
  bool origin_free, extremity_free;
  // Offsets default to zero; only the last case moves the ramps in from the ends.
  double origin_offset = 0.0, extremity_offset = 0.0;
};

TEST(TendonLoads, ReleasedStrandLoadsTheConcreteWithMinusPTimesTheBondedFraction) {
  const pre::BondLaw linear{pre::BondLaw::Lineaire{}}, parabolic{pre::BondLaw::Parabol{}},
      bilinear{pre::BondLaw::Bilineaire{0.8, 0.6}};
  // Transmission lengths range from short ramps to ones longer than the 10 m bar, where ramps from
  // both ends meet or never reach full force.
  const ReleasedStrand cases[] = {
      {"linear, origin free", linear, 2.5, true, false},
      {"linear, both free", linear, 2.5, true, true},
      {"parabolic, both free", parabolic, 3.0, true, true},
      {"bilinear, both free", bilinear, 2.0, true, true},
      {"parabolic, ramps meet", parabolic, 7.0, true, true},
      {"linear, l_bt beyond the bar", linear, 14.0, true, false},
      {"bilinear, extremity free beyond the bar", bilinear, 12.0, false, true},
      {"parabolic, offset ends", parabolic, 4.0, true, true, 1.5, 0.5},
  };
  const Beam b;
  const double p = 500.0;
  for (const ReleasedStrand& c : cases) {
    SCOPED_TRACE(c.name);
    pre::PretensionBond bond;
    bond.law = c.law;
    bond.l_bt = c.l_bt;
    bond.state = pre::BenchState::Transferred;
    bond.origin_transfer = c.origin_free;
    bond.extremity_transfer = c.extremity_free;
    bond.origin_offset = c.origin_offset;
    bond.extremity_offset = c.extremity_offset;
    const auto loads = ph::tendon_full_load_set(b.ctx, {1, 0.0, 0.0, 0.0, p}, bond, kSpan);
    // What the strand releases along the bar: the flow sums to P times the fraction's change.
    double released = 0.0;
    // Trapezoid integral of each axial flow: mean end intensity times its span, with x1 and x2 as
    // fractions of the bar, hence the factor kSpan.
    for (const Load& load : loads)
      if (const auto* flow = std::get_if<load::BarLinear>(&load))
        released += (flow->w1[0] + flow->w2[0]) / 2.0 * (flow->x2 - flow->x1) * kSpan;
    EXPECT_NEAR(released, p * (bond.fraction_at(kSpan, kSpan) - bond.fraction_at(0.0, kSpan)), 1e-12 * p);
    const CaseResult inc = b.ctx.solve_increment(b.view(), {}, loads);
    // 50 evenly spaced abscissas from 0 to 1, both ends included.
    for (int k = 0; k < 50; ++k) {
      const double xi = k / 49.0;
      EXPECT_NEAR(inc.bar_forces[0].force_at(0, xi), -p * bond.fraction_at(xi * kSpan, kSpan), 1e-12 * p)
          << "xi " << xi;
    }
  }
}

TEST(TendonLoads, InvalidBondProfileIsRefusedWithTheBar) {
  const Beam b;
  pre::PretensionBond bond = strand(pre::BenchState::OnBench, true);
  // A zero transmission length is invalid; the error must name bar 1 and the bond's own reason.
  bond.l_bt = 0.0;
  try {
    ph::tendon_full_load_set(b.ctx, {1, 0.0, 0.0, 0.0, 1.0}, bond, kSpan);
    ADD_FAILURE() << "accepted";
  } catch (const AnalysisError& e) {
    EXPECT_EQ(std::string(e.what()),
              "tendon on bar 1 has an invalid pretension bond profile: pretension transmission length "
              "l_bt = 0 is not strictly positive");
  }
}

// f_local[5] = −m and f_local[11] = m give a constant moment m along the bar.
TEST(TendonLevelStress, UniformMomentReadsMeanOrMidEccentricity) {
  BarForces r;
  r.length = kSpan;
  const double m = 2.0, eiz = 50.0, e = 1000.0;
  r.f_local[5] = -m;
  r.f_local[11] = m;
  const ph::Tendon t{1, 0.1, -0.4, 0.2, 1.0};
  // With the flag set the mid eccentricity is read: ε = 0.4·2/50 = 0.016 and σ = 1000·0.016 = 16.
  const auto [sigma_b, eps_b] = ph::tendon_level_stress_coupled(r, t, true, e, 10.0, eiz);
  EXPECT_NEAR(eps_b, 0.4 * m / eiz, 1e-15);
  EXPECT_NEAR(sigma_b, e * eps_b, 1e-12);
  const auto [sigma_u, eps_u] = ph::tendon_level_stress_coupled(r, t, false, e, 10.0, eiz);
  // Otherwise the Simpson mean (0.1 − 1.6 + 0.2)/6 ≈ −0.217 of the eccentricities is used.
  EXPECT_NEAR(eps_u, -(0.1 + 4 * -0.4 + 0.2) / 6.0 * m / eiz, 1e-15);
  // With the last two arguments zero, the strain is zero.
  EXPECT_EQ(ph::tendon_level_stress_coupled(r, t, true, e, 0.0, 0.0).second, 0.0);
}

TEST(ElasticRedistribution, CompressionShortensTheBondedTendon) {
  const Beam b;
  const double area = 0.5;
  std::vector<BarForces> increment(1);
  increment[0].length = kSpan;
  increment[0].f_local[0] = 4.0 * area;  // N = −4·A: σc = −4 at the tendon
  increment[0].f_local[6] = -4.0 * area;
  ph::LiveTendon live;
  live.bar = 1;
  live.force = 1.0;
  live.losses.ap = 0.0015;
  live.losses.ep = 195000.0;
  std::vector<ph::LiveTendon> tendons{live};
  CaseResult acc = b.ctx.zero_increment(), s_po = b.ctx.zero_increment();
  std::vector<ph::RegimeStamp> stamps;
  ph::apply_elastic_redistribution(b.ctx, b.view(), acc, s_po, tendons, increment, ph::AnalysisRegime::Linear, stamps);
  const double dp = 0.0015 * 195000.0 * 4.0 / kConcreteE;
  EXPECT_NEAR(dp, 0.0334286, 1e-7);
  EXPECT_NEAR(tendons[0].force, 1.0 - dp, 1e-15);
  EXPECT_EQ(stamps, (std::vector<ph::RegimeStamp>{{"redistribution", ph::AnalysisRegime::Linear}}));
  // The tendon loses dp, so the concrete is unloaded by a tension increment of dp at mid-span.
  EXPECT_NEAR(acc.bar_forces[0].force_at(0, 0.5), dp, 1e-12) << "the unloading increment";
  // The same increment is added to both accumulators.
  EXPECT_EQ(acc, s_po);

  // Tension lengthens it; no tendon taking part solves nothing.
  for (auto& v : increment[0].f_local) v = -v;
  ph::apply_elastic_redistribution(b.ctx, b.view(), acc, s_po, tendons, increment, ph::AnalysisRegime::Linear, stamps);
  EXPECT_NEAR(tendons[0].force, 1.0, 1e-15);
  // With no tendon area nothing takes part: the call solves nothing and adds no stamp, so only the
  // first two calls left one.
  tendons[0].losses.ap = 0.0;
  ph::apply_elastic_redistribution(b.ctx, b.view(), acc, s_po, tendons, increment, ph::AnalysisRegime::Linear, stamps);
  EXPECT_EQ(stamps.size(), 2u);
}

TEST(ReleaseSupports, SpringBackOfCarriedReactionsOnly) {
  // Three active supports whose reactions sit in slots 0, 1 and 2, six components each.
  std::set<Id> active{1, 2, 3};
  const std::unordered_map<Id, std::size_t> positions{{1, 0}, {2, 1}, {3, 2}};
  std::vector<double> reactions(18, 0.0);
  reactions[6 + 2] = 5.0;
  reactions[6 + 4] = -1.5;
  // Node 3 carries no reaction and gives no load; node 2 is listed twice but released once; node 7
  // is not active and is skipped.
  const std::vector<Id> nodes{3, 2, 2, 7};
  const auto [loads, offsets] = ph::release_supports(nodes, active, positions, reactions);
  EXPECT_EQ(active, (std::set<Id>{1}));
  // Offsets are slot·6 of each released node in request order: node 3 at 12, node 2 at 6.
  EXPECT_EQ(offsets, (std::vector<std::size_t>{12, 6}));
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(std::get<load::NodalForce>(loads[0]).node, 2);
  // The spring-back load is the negated reaction: −5 in dz and +1.5 in ry.
  EXPECT_EQ(std::get<load::NodalForce>(loads[0]).values, (F6{-0.0, -0.0, -5.0, -0.0, 1.5, -0.0}));
}

}  // namespace
