// The linear staging increment: full layout, the one-slot substructure cache, the load guards,
// forces along staged bars, and adding and scaling increments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_analysis/phasing/phasing_state.hpp"
#include "brq_model/number_text.hpp"
#include "error_text.hpp"
#include "frame_fixtures.hpp"
#include "phasing_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::AnalysisError;
using brq_analysis::BarEnd;
using brq_analysis::CaseResult;
namespace ph = brq_analysis::phasing;

// Every bar in the fixture spans this length, so each expected length and closed-form value below
// uses it.
constexpr double kL = 4.0;

// Three bars 1-2, 2-3, 3-4 along X; pinned at 1, rollers at 2, 3, 4.
struct Staged : phasing_fixtures::ViewParts {
  // Shared and const, so the context and each test read the same model. The haunch test builds its
  // own copy before handing it in.
  std::shared_ptr<const Model> model;
  // Holds the one-slot substructure cache and the solve kernel that the tests inspect between
  // solves.
  ph::PhasingCtx ctx;

  // The default section is constant along each bar. The haunch test passes a varying one instead.
  static std::shared_ptr<const Model> build(
      SectionKind section = SectionConstant{Props{.sx = 2 * kArea, .ix = kIx, .iy = 2 * kIy, .iz = kIz}}) {
    Builder b;
    // Nodes sit at x = 0, 4, 8, 12, so bar 1 joins nodes 1 and 2, bar 2 joins nodes 2 and 3, and
    // bar 3 joins nodes 3 and 4.
    const Id n1 = b.node(0.0), n2 = b.node(kL), n3 = b.node(2 * kL), n4 = b.node(3 * kL);
    b.bar(n1, n2);
    b.bar(n2, n3);
    b.bar(n3, n4);
    b.support(n1, kPinned);
    b.support(n2, kRoller);
    b.support(n3, kRoller);
    b.support(n4, kRoller);
    // The builder already carries a section of its own; this one is added after it, which is why
    // the haunch test points bar 1 at section 2.
    b.add_section(std::move(section));
    return std::make_shared<const Model>(b.model);
  }
  // The context is created with a default time-dependent concrete law and a start date of day 28.
  explicit Staged(std::shared_ptr<const Model> staged = build())
      : model(std::move(staged)),
        ctx(ph::PhasingCtx::create(model, std::make_shared<const brq_model::creep::TimeDependentConcrete>(),
                                   28.0)) {
    // Only bar 1 and the supports at its two nodes start active, so nodes 3 and 4 lie outside the
    // active structure until a test widens the sets.
    bars = {1};
    supports = {1, 2};
  }
  // Solves one increment on the current active view, with an empty second argument, so each test
  // changes the view fields and calls this again.
  CaseResult solve(std::vector<Load> loads) const { return ctx.solve_increment(view(), {}, std::move(loads)); }
};

// Turns the guard's refusal into its message so cases can compare text. Only AnalysisError is
// caught; any other exception still fails the test.
std::string message_of(const Staged& s, std::vector<Load> loads) {
  try {
    s.solve(std::move(loads));
  } catch (const AnalysisError& e) {
    return e.what();
  }
  // This sentinel is what passing cases expect.
  return "no error";
}

// Checks the full layout every increment must have: six values per node and one force record per
// bar, active or not, all with length kL.
void expect_increment_shape(const Staged& s, const CaseResult& inc) {
  EXPECT_EQ(inc.case_id, -1);
  EXPECT_TRUE(inc.non_superposable);
  ASSERT_EQ(inc.u_full.size(), 6 * s.model->nodes.size());
  ASSERT_EQ(inc.reactions.size(), 6 * s.model->nodes.size());
  ASSERT_EQ(inc.bar_forces.size(), s.model->bars.size());
  for (std::size_t b = 0; b < inc.bar_forces.size(); ++b) {
    EXPECT_EQ(inc.bar_forces[b].bar, s.model->bars[b].id);
    EXPECT_DOUBLE_EQ(inc.bar_forces[b].length, kL);
  }
}

TEST(PhasingIncrement, EmptyLoadsGiveAZeroIncrementAndBuildNothing) {
  Staged s;
  const CaseResult inc = s.solve({});
  expect_increment_shape(s, inc);
  // No loads must give exactly the zero increment, with no cache built and the kernel still in its
  // one-shot state.
  EXPECT_EQ(inc, s.ctx.zero_increment());
  EXPECT_EQ(s.ctx.cache(), nullptr);
  EXPECT_TRUE(std::holds_alternative<ph::OneShotKernel>(s.ctx.kernel()));
}

TEST(PhasingIncrement, NodalForcesWithoutActiveBarsGiveZeroAndBuildNothing) {
  Staged s;
  s.bars.clear();
  // Node 2 carries an active support, but with no bar active the force goes nowhere and the result
  // is again the zero increment.
  const CaseResult inc = s.solve({nodal(2, 2, -5.0)});
  EXPECT_EQ(inc, s.ctx.zero_increment());
  EXPECT_EQ(s.ctx.cache(), nullptr);
}

TEST(PhasingIncrement, MidSpanPointLoadOnAStagedBarReadsPlOverFour) {
  Staged s;
  const double p = 12.0;
  const CaseResult inc = s.solve({point(1, 0.5, -p)});
  expect_increment_shape(s, inc);
  const auto& bar = inc.bar_forces[0];
  // Component 4 at mid-span should equal P·L/4 = 12·4/4 = 12. The sign is not checked.
  EXPECT_NEAR(std::abs(bar.force_at(4, 0.5)), p * kL / 4.0, 1e-9);
  // The z reactions sit at index 2 of node 1 and index 8 of node 2 (6·1 + 2), and together they
  // carry the whole load of 12.
  EXPECT_NEAR(inc.reactions[2] + inc.reactions[8], p, 1e-9);
  // Inactive bars: zero end values, full length; their nodes do not move.
  for (std::size_t b : {1u, 2u}) {
    EXPECT_EQ(inc.bar_forces[b].f_local, (std::array<double, 12>{}));
    EXPECT_EQ(inc.bar_forces[b].d_local, (std::array<double, 12>{}));
    EXPECT_EQ(inc.bar_forces[b].eiy, 0.0);
  }
  // Indices 12 to 23 are the six degrees of freedom of nodes 3 and 4, which no active bar reaches.
  for (std::size_t k = 12; k < 24; ++k) EXPECT_EQ(inc.u_full[k], 0.0);
  // Simply supported end rotations P·L²/(16·E·Iy), mid-span deflection P·L³/(48·E·Iy): the
  // solved bar keeps the rigidity it was solved with.
  EXPECT_NEAR(std::abs(bar.d_local[4]), p * kL * kL / (16.0 * kE * kIy), 1e-12);
  EXPECT_NEAR(std::abs(bar.d_local[10]), p * kL * kL / (16.0 * kE * kIy), 1e-12);
  // The recorded rigidity is what the rotation and deflection checks above divide by.
  EXPECT_DOUBLE_EQ(bar.eiy, kE * kIy);
  EXPECT_NEAR(std::abs(bar.local_disp_at(0.5)[2]), p * kL * kL * kL / (48.0 * kE * kIy), 1e-12);
}

TEST(PhasingIncrement, CacheBuildsOnceForLoadEventsAndRebuildsOnStructuralChange) {
  Staged s;
  s.solve({uniform(1, -1.0)});
  // The cache is compared by address, so a changed pointer means it was rebuilt and an equal
  // pointer means it was reused.
  const auto* first = s.ctx.cache();
  ASSERT_NE(first, nullptr);
  s.solve({uniform(1, -2.0)});
  EXPECT_EQ(s.ctx.cache(), first) << "two load events build once";

  // Applies a change to the view, solves once, and reports whether the cache pointer moved.
  const auto rebuilds = [&](auto change) {
    const auto* before = s.ctx.cache();
    change();
    s.solve({uniform(1, -1.0)});
    return s.ctx.cache() != before;
  };
  EXPECT_TRUE(rebuilds([&] { s.bars.insert(2); s.supports.insert(3); }));
  EXPECT_TRUE(rebuilds([&] { s.hinges.push_back({1, true, false, BarEnd::Extremity, false}); }));
  // Any change in the hinge's state must rebuild the cache, not only adding the hinge.
  EXPECT_TRUE(rebuilds([&] { s.hinges.back().closed = true; })) << "restored key still rebuilds";
  EXPECT_TRUE(rebuilds([&] { s.section_overrides[2] = 2; }));
  EXPECT_TRUE(rebuilds([&] { s.support_overrides[3] = Support{3, kPinned, SupportRigid{}, std::nullopt}; }));
  // An unchanged view must reuse the cache built by the previous solve.
  EXPECT_FALSE(rebuilds([] {}));
  // The cache key records the section override as the pair (bar 2, section 2).
  EXPECT_EQ(s.ctx.cache()->key.section_overrides, (std::vector<std::pair<Id, Id>>{{2, 2}}));
}

TEST(PhasingIncrement, OverrideOfAnInactiveSupportLeavesItsNodeClamped) {
  Staged s;
  const CaseResult plain = s.solve({uniform(1, -1.0)});
  // Node 4 is reached by no active bar and its support is not active: it keeps its automatic clamp.
  s.support_overrides[4] = Support{4, kRoller, SupportRigid{}, std::nullopt};
  const CaseResult inc = s.solve({uniform(1, -1.0)});
  EXPECT_EQ(inc.u_full, plain.u_full);
  EXPECT_EQ(inc.reactions, plain.reactions);
  EXPECT_EQ(inc.bar_forces[0].f_local, plain.bar_forces[0].f_local);
}

TEST(PhasingIncrement, OpenHingeReleasesTheBarEnd) {
  Staged s;
  s.bars = {1, 2};
  s.supports = {1, 2, 3};
  // The hinge sits at the origin end of bar 2, which is node 2, between the two active bars.
  s.hinges.push_back({2, true, true, BarEnd::Origin, false});
  const CaseResult inc = s.solve({uniform(2, -3.0)});
  const auto& bar2 = inc.bar_forces[1];
  EXPECT_NEAR(bar2.f_local[4], 0.0, 1e-9);
  // With the end released, bar 2 acts as simply supported under w = 3. The mid-span value is
  // w·L²/8 = 3·16/8 = 6.
  EXPECT_NEAR(std::abs(bar2.force_at(4, 0.5)), 3.0 * kL * kL / 8.0, 1e-9);
  // Bar 1's far end is also at node 2, so its end moment must vanish too.
  EXPECT_NEAR(inc.bar_forces[0].f_local[10], 0.0, 1e-9) << "no moment crosses the hinge";
}

TEST(PhasingIncrement, KeyWithANanUnstrainedLengthNeverMatches) {
  Staged s;
  // NaN compares unequal to everything, itself included, so a key holding one can never match a
  // cached key.
  s.cables[7] = std::numeric_limits<double>::quiet_NaN();
  const auto key = ph::ActiveSetKey::of(s.view());
  EXPECT_FALSE(key == key);
  s.cables[7] = 10.0;
  EXPECT_EQ(ph::ActiveSetKey::of(s.view()), ph::ActiveSetKey::of(s.view()));
}

// Bar refusals carry no "assembly error" prefix, while node refusals do. Both templates hold one
// "{}" for the id.
TEST(PhasingIncrement, GuardRefusesTheFirstOffendingLoad) {
  const std::string bar_text =
      "phasage increment load targets bar {}, which is not active at this point of the timeline (a "
      "load on an inactive bar would take no effect; activate the bar before loading it)";
  const std::string node_text =
      "assembly error: unsupported: phasage increment load targets node {}, which is not part of "
      "the active structure at this point of the timeline (no active bar reaches it and it carries "
      "no active support — the load would be parked in an automatic clamp as a phantom reaction; "
      "activate the carrying bar or support first)";
  // Substitutes the id for the first "{}" in the template.
  const auto with = [](const std::string& text, int id) {
    const std::size_t at = text.find("{}");
    return text.substr(0, at) + std::to_string(id) + text.substr(at + 2);
  };
  // Only the z component of the given displacement is set. An all-empty OptF6 carries no imposed
  // value, which is why the later case passes.
  OptF6 given{};
  given[2] = -0.01;
  struct Case {
    const char* what;
    std::vector<Load> loads;
    std::string expected;
  };
  // Each case solves on a fresh fixture with bar 1 and supports 1 and 2 active. Node 3 counts as
  // unreached: bar 2 and support 3 are both inactive.
  const std::vector<Case> cases{
      {"uniform on inactive bar", {uniform(2, -1.0)}, with(bar_text, 2)},
      {"thermal on inactive bar", {load::Thermal{3, 10.0, 0.0, 0.0}}, with(bar_text, 3)},
      {"nodal force on an unreached node", {nodal(4, 2, -1.0)}, with(node_text, 4)},
      {"given support displacement", {load::SupportDisp{4, given}}, with(node_text, 4)},
      {"first in list order", {nodal(3, 0, 1.0), uniform(3, -1.0)}, with(node_text, 3)},
      {"bar before node", {uniform(2, -1.0), nodal(4, 0, 1.0)}, with(bar_text, 2)},
      {"zero nodal force passes", {nodal(4, 2, 0.0), uniform(1, -1.0)}, "no error"},
      {"support displacement without values passes", {load::SupportDisp{4, OptF6{}}}, "no error"},
      {"node of an active support", {nodal(2, 2, -1.0)}, "no error"},
      {"self-weight passes", {load::SelfWeight{}}, "no error"},
  };
  // The loads are checked in list order, and the first offending one decides the message.
  for (const auto& c : cases) {
    Staged s;
    EXPECT_EQ(message_of(s, c.loads), c.expected) << c.what;
  }
  Staged s;
  s.bars.clear();
  s.supports = {1};
  // Node 2 loses its active support and every bar, so it leaves the active structure and the load
  // on it is refused.
  EXPECT_EQ(message_of(s, {nodal(2, 2, -1.0)}), with(node_text, 2)) << "no bar active";
}

TEST(PhasingIncrement, ContextRefusesANonFiniteStartDate) {
  const auto model = Staged::build();
  const auto law = std::make_shared<const brq_model::creep::TimeDependentConcrete>();
  // NaN and infinity must both be refused when the context is created. The message prints the date
  // through brq_model::num.
  for (double t0 : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    try {
      ph::PhasingCtx::create(model, law, t0);
      ADD_FAILURE() << "accepted " << t0;
    } catch (const AnalysisError& e) {
      EXPECT_EQ(std::string(e.what()),
                "assembly error: unsupported: phasing date " + brq_model::num(t0) +
                    " is not a finite number of days — creep and shrinkage cannot be evaluated there");
    }
  }
}

TEST(PhasingIncrement, AccumulateAndScaleCarryTheBarLoads) {
  Staged s;
  CaseResult acc = s.ctx.zero_increment();
  const CaseResult a = s.solve({uniform(1, -2.0)});
  const CaseResult b = s.solve({point(1, 0.25, -4.0)});
  // Two separate increments summed must read along bar 1 like one solve of both loads.
  ph::accumulate(acc, a);
  ph::accumulate(acc, b);
  const CaseResult both = s.solve({uniform(1, -2.0), point(1, 0.25, -4.0)});
  for (double xi : {0.1, 0.25, 0.5, 0.9})
    EXPECT_NEAR(acc.bar_forces[0].force_at(4, xi), both.bar_forces[0].force_at(4, xi), 1e-9) << xi;
  // Only the point load at 0.25 shows up in local_loads after the sum.
  EXPECT_EQ(acc.bar_forces[0].local_loads.size(), 1u);
  EXPECT_EQ(acc.case_id, -1);

  // Scaling by −0.5 must scale the bar loads along with the end values, so readings between the
  // ends scale too.
  ph::scale_case(acc, -0.5);
  for (double xi : {0.25, 0.5})
    EXPECT_NEAR(acc.bar_forces[0].force_at(4, xi), -0.5 * both.bar_forces[0].force_at(4, xi), 1e-9);
  // Index 8 is dz of node 2, the far end of the loaded bar.
  EXPECT_NEAR(acc.u_full[8], -0.5 * both.u_full[8], 1e-15);
}

// On a haunched bar the increments keep the section along it, the loads between its ends and the
// strains imposed there (one entry per position however many increments load or impose there):
// their sum reads along the bar as the one solve of all their loads, and scales with it.
TEST(PhasingIncrement, AccumulatedIncrementsReadAlongAHaunchAsOneSolve) {
  // The section varies from the end properties to a middle with three times iy and twice iz.
  const Props or_{.sx = 2 * kArea, .ix = kIx, .iy = kIy, .iz = kIz};
  Props mi = or_;
  mi.iy = 3 * kIy;
  mi.iz = 2 * kIz;
  // The built model is copied into a mutable Model so bar 1's section can be reassigned before it
  // is staged.
  auto haunched = std::make_shared<Model>(*Staged::build(SectionVarPara{or_, mi, or_}));
  haunched->bars[0].section = 2;  // the section added after the builder's own
  const Staged s(haunched);
  const Load bend = load::ImposedStrain{1, 1e-4, 0.0, 2e-4, -1e-4};
  CaseResult acc = s.ctx.zero_increment();
  // The point load at 0.25 here and the one in the next increment share an abscissa and must merge
  // into one entry. The strain applied in both merges into one imposed entry.
  ph::accumulate(acc, s.solve({uniform(1, -2.0), point(1, 0.25, 1.5), bend}));
  ph::accumulate(acc, s.solve({point(1, 0.25, -4.0), bend}));
  const CaseResult both = s.solve({uniform(1, -2.0), point(1, 0.25, 1.5), point(1, 0.25, -4.0), bend, bend});
  const brq_analysis::BarForces& bar = acc.bar_forces[0];
  ASSERT_TRUE(bar.varying);
  EXPECT_EQ(bar.local_loads.size(), 1u);
  EXPECT_EQ(bar.imposed.size(), 1u);
  // The mid-span deflection sets the scale of the relative tolerance for every component checked
  // below.
  const double scale = std::abs(both.bar_forces[0].local_disp_at(0.5)[2]);
  for (double xi : {0.1, 0.25, 0.5, 0.9})
    for (std::size_t k = 0; k < 6; ++k)
      EXPECT_NEAR(bar.local_disp_at(xi)[k], both.bar_forces[0].local_disp_at(xi)[k], 1e-12 * scale) << xi << k;

  ph::scale_case(acc, -0.5);
  for (double xi : {0.25, 0.5})
    EXPECT_NEAR(acc.bar_forces[0].local_disp_at(xi)[2], -0.5 * both.bar_forces[0].local_disp_at(xi)[2], 1e-12 * scale);
}

// Each increment finite, their sum past the largest double: refused naming the first value of the
// state that left the finite range (displacements, reactions, then bar by bar); a sum just below
// it is the plain sum.
TEST(PhasingIncrement, ASumPastTheLargestDoubleIsRefusedNamingTheValue) {
  using brq_analysis::BarImposedStrain;
  using brq_analysis::BarPointLoad;
  constexpr double kLargest = std::numeric_limits<double>::max();
  struct Case {
    const char* what;
    void (*set)(CaseResult&, double);
    // The last case keeps the sum: its setter places the load at 0.25 when the value is positive
    // and at 0.75 when negative, so the two never add.
    const char* named;  // empty: the sum is kept
  };
  const Case cases[] = {
      {"displacement", [](CaseResult& c, double v) { c.u_full[8] = v; }, "the displacement dz of node 2 passes"},
      {"reaction", [](CaseResult& c, double v) { c.reactions[13] = v; }, "the reaction fy at node 3 passes"},
      {"end force", [](CaseResult& c, double v) { c.bar_forces[1].f_local[11] = v; }, "the end forces of bar 2 pass"},
      {"end displacement", [](CaseResult& c, double v) { c.bar_forces[2].d_local[4] = v; },
       "the end displacements of bar 3 pass"},
      {"span load", [](CaseResult& c, double v) { c.bar_forces[0].span_load[2][1] = v; },
       "the span loads of bar 1 pass"},
      {"point loads at one abscissa, summed into one",
       [](CaseResult& c, double v) { c.bar_forces[1].local_loads = {BarPointLoad{0.25, {0.0, v, 0.0}}}; },
       "the loads between the ends of bar 2 pass"},
      {"strains imposed on one range, summed into one",
       [](CaseResult& c, double v) {
         BarImposedStrain strain{0.0, 0.5, {}};
         strain.strain[2] = {v, 0.0, 0.0};
         c.bar_forces[0].imposed = {strain};
       },
       "the imposed deformations of bar 1 pass"},
      {"a displacement before a bar",
       [](CaseResult& c, double v) {
         // Both the end force and the displacement pass the limit. Displacements are checked
         // before bars, so the message names index 23, which is rz of node 4 (3·6 + 5).
         c.bar_forces[0].f_local[0] = v;
         c.u_full[23] = -v;
       },
       "the displacement rz of node 4 passes"},
      {"point loads at two abscissae, kept apart",
       [](CaseResult& c, double v) {
         c.bar_forces[1].local_loads = {BarPointLoad{v > 0.0 ? 0.25 : 0.75, {0.0, 0.0, v}}};
       },
       ""},
  };
  const Staged s;
  // The name renders as "phasage charg increment at day 28" in the expected refusal.
  const std::string increment = ph::staged_increment_name("charg", 28.0);
  const auto sum = [&](CaseResult& acc, const CaseResult& inc) {
    return test_support::error_text<AnalysisError>(
        [&] { ph::accumulate_finite(acc, inc, *s.model, increment, "the accumulated state"); });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaseResult acc = s.ctx.zero_increment(), inc = s.ctx.zero_increment();
    c.set(acc, 0.9 * kLargest);
    // Cases that keep the sum give the increment the opposite sign, so their loads land at
    // different abscissae.
    c.set(inc, std::string(c.named).empty() ? -0.9 * kLargest : 0.9 * kLargest);
    const std::string expected = std::string(c.named).empty()
                                     ? "no error"
                                     : "assembly error: overflow: phasage charg increment at day 28: summed onto the "
                                       "accumulated state, " +
                                           std::string(c.named) + " the largest finite number";
    EXPECT_EQ(sum(acc, inc), expected);

    // 0.9·max plus 0.1·max stays finite and must equal plain accumulate, bit for bit.
    CaseResult below = s.ctx.zero_increment(), plain = s.ctx.zero_increment();
    c.set(below, 0.9 * kLargest);
    c.set(plain, 0.9 * kLargest);
    c.set(inc, 0.1 * kLargest);
    EXPECT_EQ(sum(below, inc), "no error");
    ph::accumulate(plain, inc);
    EXPECT_EQ(below, plain);
  }
}

// A ledger is summed on its own: it may leave the finite range while the accumulated state, where
// the origins offset each other, does not; the refusal names the ledger and the run's clock.
TEST(PhasingIncrement, ALedgerSumPastTheLargestDoubleIsRefusedNamingTheLedger) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  const Staged s;
  // The state is built from the same context whose increments it accumulates.
  ph::PhasingState state = ph::PhasingState::create(s.ctx);
  // The run's clock, day 90.5, appears in the refusal text.
  state.date = 90.5;
  // S(Po) and S(G) offset each other here, so only the S(Po) ledger, not the accumulated state,
  // overflows when the increment is added.
  state.ledgers.s_po.u_full[8] = 0.9 * kLargest;
  state.ledgers.s_g.u_full[8] = -0.9 * kLargest;
  CaseResult inc = s.ctx.zero_increment();
  inc.u_full[8] = 0.9 * kLargest;
  EXPECT_EQ(test_support::error_text<AnalysisError>([&] { state.add_increment(s.ctx, state.ledgers.s_po, inc, "prestress"); }),
            "assembly error: overflow: phasage prestress increment at day 90.5: summed onto the S(Po) ledger, the "
            "displacement dz of node 2 passes the largest finite number");
  // After the refusal, the accumulated state holds the increment's 0.9·max, which is still finite.
  EXPECT_EQ(state.acc.u_full[8], 0.9 * kLargest);  // the accumulated state itself fits
}

}  // namespace
