// Creep kernels of a staging run: imposed strains of a bar's forces, the Kelvin rate bank against
// its exponentials, and the per-bar maps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "brq_analysis/phasing/creep_kernels.hpp"
#include "brq_testing/thread_count.hpp"
#include "frame_fixtures.hpp"
#include "phasing_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::BarForces;
using brq_analysis::CaseResult;
namespace ph = brq_analysis::phasing;
using Strain = load::ImposedStrainParabolic;

// Simply supported bar of length L under q along local y: end shears on the bar −qL/2.
BarForces uniformly_loaded(double q, double length) {
  // Entries 1 and 7 are the local y shears at the start and end of the bar. span_load[1][0]
  // carries q so the strain routine sees the span load between the ends, not only the end forces.
  BarForces r;
  r.bar = 5;
  r.length = length;
  r.f_local[1] = -q * length / 2.0;
  r.f_local[7] = -q * length / 2.0;
  r.span_load[1][0] = q;
  return r;
}

// The pinned ends carry no moment, so e0 and e1 are zero and only emid has a component. Its value
// is a·b·qL²/(8·rig[2]): 1.2·2.5·3·36/8 = 40.5, divided by 3e4 gives 1.35e-3.
TEST(CreepStrainLoad, SimplySupportedBarCurvesAtMidSpanOnly) {
  const double q = 3.0, l = 6.0, a = 1.2, b = 2.5;
  const ph::Rigidity rig{4.0e5, 2.0e4, 3.0e4};
  const auto load = ph::creep_strain_load(uniformly_loaded(q, l), rig, a, b, 0.0);
  ASSERT_TRUE(load.has_value());
  const auto& s = std::get<Strain>(*load);
  EXPECT_EQ(s.bar, 5);
  EXPECT_EQ(s.e0, (F4{}));
  EXPECT_EQ(s.e1, (F4{}));
  EXPECT_NEAR(std::abs(s.emid[3]), a * b * q * l * l / (8.0 * rig[2]), 1e-15);
  EXPECT_EQ(s.emid[0], 0.0);
  EXPECT_EQ(s.emid[2], 0.0);

  // The only force is bending whose strain divides by rig[2]. With that rigidity zero the result
  // is empty, not a zero strain.
  const auto unstiff = ph::creep_strain_load(uniformly_loaded(q, l), ph::Rigidity{4.0e5, 2.0e4, 0.0}, a, b, 0.0);
  EXPECT_FALSE(unstiff.has_value()) << "a zero rigidity gives zero strain";
}

// Without forces, a zero last argument gives no load at all. A shrinkage of 2e-4 gives −2e-4 in
// component 0 at all three stations.
TEST(CreepStrainLoad, ZeroForcesGiveShrinkageOrNothing) {
  BarForces rest;
  rest.bar = 2;
  rest.length = 3.0;
  const ph::Rigidity rig{1.0, 1.0, 1.0};
  EXPECT_FALSE(ph::creep_strain_load(rest, rig, 1.0, 1.0, 0.0).has_value());
  const auto shrink = ph::creep_strain_load(rest, rig, 1.0, 1.0, 2.0e-4);
  ASSERT_TRUE(shrink.has_value());
  const F4 expected{-2.0e-4, 0.0, 0.0, 0.0};
  const auto& s = std::get<Strain>(*shrink);
  EXPECT_EQ(s.e0, expected);
  EXPECT_EQ(s.emid, expected);
  EXPECT_EQ(s.e1, expected);
}

// A tension of 10 and a uniform moment of 4 give the same strain at every station. The axial
// strain is 10·2/100 = 0.2, from rig[0], and the bending strain is −4·2/8 = −1, from rig[1].
TEST(CreepStrainLoad, AxialForceAndEndMomentsGiveLinearStrains) {
  BarForces r;
  r.bar = 1;
  r.length = 2.0;
  r.f_local[0] = -10.0;  // tension 10 along the bar
  r.f_local[6] = 10.0;
  r.f_local[4] = -4.0;   // uniform My of 4
  r.f_local[10] = 4.0;
  const auto s = std::get<Strain>(*ph::creep_strain_load(r, ph::Rigidity{100.0, 8.0, 1.0}, 1.0, 2.0, 0.0));
  for (const F4& e : {s.e0, s.emid, s.e1}) {
    EXPECT_DOUBLE_EQ(e[0], 10.0 * 2.0 / 100.0);
    EXPECT_DOUBLE_EQ(e[2], -4.0 * 2.0 / 8.0);
    EXPECT_EQ(e[3], 0.0);
  }
}

// Both weight rows are equal, so at any loading age the expected values below use weight 0.5 for τ
// = 10 and 1.0 for τ = 100.
brq_model::hereditary::KelvinChain two_unit_chain() {
  brq_model::hereditary::KelvinChain chain;
  chain.taus = {10.0, 100.0};
  chain.ages = {1.0, 1000.0};
  chain.weights = {{0.5, 1.0}, {0.5, 1.0}};
  return chain;
}

// A force step of 2 in component 4 at day 28, advanced to day 58 (30 days), gives 2·(0.5·(1 −
// e^−3) + 1.0·(1 − e^−0.3)). That is the same as 2·chain_phi(58, 28), and chain_phi is zero when
// both times are equal.
TEST(KelvinBank, StepResponseFollowsTheExponentials) {
  const auto chain = two_unit_chain();
  ph::KelvinBank bank(1, chain);
  std::vector<std::vector<ph::HistoryEntry>> histories(1);
  ph::HistoryEntry entry;
  entry.df[4] = 2.0;
  entry.t0 = 28.0;
  histories[0].push_back(entry);
  const auto out = bank.advance_window(chain, histories, 28.0, 58.0);
  const double expected = 2.0 * (0.5 * (1.0 - std::exp(-3.0)) + 1.0 * (1.0 - std::exp(-0.3)));
  EXPECT_NEAR(out[0][4], expected, 1e-14);
  EXPECT_NEAR(out[0][4], 2.0 * ph::chain_phi(chain, 58.0, 28.0), 1e-14);
  EXPECT_EQ(out[0][0], 0.0);
  EXPECT_EQ(ph::chain_phi(chain, 28.0, 28.0), 0.0);
}

// A bank carries state between windows, so it needs one bank split at day 40 and another run in
// one go. The two pieces must sum to the single window. Bar 0 has no history and must stay zero in
// every component.
TEST(KelvinBank, TwoWindowsEqualOne) {
  const auto chain = two_unit_chain();
  std::vector<std::vector<ph::HistoryEntry>> histories(2);
  ph::HistoryEntry entry;
  for (std::size_t c = 0; c < 12; ++c) entry.df[c] = 1.0 + static_cast<double>(c);
  entry.t0 = 10.0;
  histories[1].push_back(entry);
  // Separate banks: split and whole must not share the state their windows advance.
  ph::KelvinBank split(2, chain), whole(2, chain);
  const auto first = split.advance_window(chain, histories, 10.0, 40.0);
  const auto second = split.advance_window(chain, histories, 40.0, 300.0);
  const auto once = whole.advance_window(chain, histories, 10.0, 300.0);
  for (std::size_t c = 0; c < 12; ++c) {
    EXPECT_NEAR(first[1][c] + second[1][c], once[1][c], 1e-13 * once[1][c]);
    EXPECT_EQ(once[0][c], 0.0);
  }
  EXPECT_EQ(split.folded, (std::vector<std::size_t>{0, 1}));
}

// Bars in line on a pin and rollers (a continuous beam), a uniform load on each; every second bar
// of another material.
struct CreepFixture {
  std::shared_ptr<const Model> model;
  std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law;
  ph::PhasingCtx ctx;

  // Material 2 has twice E, and section 2 has twice the area and four times Iy with Iz unchanged.
  // Nodes sit every 3 m, with a pin at the first and a roller at every other node.
  static std::shared_ptr<const Model> build(int bars) {
    Builder b;
    Material other;
    other.e = 2.0 * kE;
    b.add_material(other);
    b.add_section(SectionConstant{Props{.sx = 2 * kArea, .ix = kIx, .iy = 4 * kIy, .iz = kIz}});
    Id prev = b.node(0.0);
    b.support(prev, kPinned);
    for (int i = 0; i < bars; ++i) {
      const Id next = b.node(3.0 * (i + 1));
      // Even indices use material 1 and odd indices material 2, so with the law on material 1 only
      // every second bar creeps.
      b.bar(prev, next).material = i % 2 == 0 ? 1 : 2;
      b.support(next, kRoller);
      prev = next;
    }
    return std::make_shared<const Model>(b.model);
  }
  static std::shared_ptr<const brq_model::creep::TimeDependentConcrete> concrete() {
    brq_model::creep::TimeDependentConcrete law;
    law.fck = 40.0;
    law.material = 1;
    return std::make_shared<const brq_model::creep::TimeDependentConcrete>(law);
  }
  // ctx is built from model and law, which works because those members are declared, and so
  // initialised, before it.
  explicit CreepFixture(int bars = 2) : model(build(bars)), law(concrete()), ctx(ph::PhasingCtx::create(model, law, 0.0)) {}

  std::set<Id> all_bars() const {
    std::set<Id> out;
    for (const auto& bar : model->bars) out.insert(bar.id);
    return out;
  }
  // Solves one increment with every bar and every supported node active, under a uniform −2 on
  // each bar; the creep tests below start from the result.
  CaseResult loaded() const {
    phasing_fixtures::ViewParts parts;
    parts.bars = all_bars();
    for (const auto& s : model->supports) parts.supports.insert(s.node);
    std::vector<Load> loads;
    for (const auto& bar : model->bars) loads.push_back(uniform(bar.id, -2.0));
    return ctx.solve_increment(parts.view(), {}, loads);
  }
};

// Only bar 1 has the law's material, so exactly one load comes back. The expected curvature uses
// the mid-span moment 2·9/16 divided by E·Iy, scaled by r·Δφ over days 28 to 128. An empty bar set
// yields no loads.
TEST(CreepMaps, OneShotCreepsCoveredActiveBarsOnly) {
  const CreepFixture f;
  const CaseResult acc = f.loaded();
  const std::vector<double> ages(2, 28.0);
  const ph::CreepWindow window{28.0, 128.0, 0.0};
  const auto loads = ph::one_shot_creep_loads(f.ctx, f.all_bars(), {}, acc, ages, window);
  ASSERT_EQ(loads.size(), 1u) << "the second bar's material is not the law's";
  const auto& s = std::get<Strain>(loads[0]);
  EXPECT_EQ(s.bar, 1);
  const double dphi = f.law->creep_coefficient(128.0, 28.0);
  // Two equal spans under q: mid-span moment q·L²/16.
  const double expected = f.law->creep_strain_ratio() * dphi * 2.0 * 9.0 / (16.0 * kE * kIy);
  EXPECT_NEAR(std::abs(s.emid[2]), expected, 1e-12 * expected);
  EXPECT_TRUE(ph::one_shot_creep_loads(f.ctx, {}, {}, acc, ages, window).empty());
}

// The third argument selects bar index 0 or 1. Index 1's material doubles E. Overriding bar 1 to
// section 2 changes index 0 to E·2A, E·4Iy and E·Iz.
TEST(CreepMaps, SectionOverrideChangesTheRigidity) {
  const CreepFixture f;
  EXPECT_EQ(ph::effective_rig(f.ctx, {}, 0), (ph::Rigidity{kE * kArea, kE * kIy, kE * kIz}));
  EXPECT_EQ(ph::effective_rig(f.ctx, {}, 1), (ph::Rigidity{2 * kE * kArea, 2 * kE * kIy, 2 * kE * kIz}));
  EXPECT_EQ(ph::effective_rig(f.ctx, {{1, 2}}, 0), (ph::Rigidity{kE * 2 * kArea, kE * 4 * kIy, kE * kIz}));
}

// A history entry dated 200, after the window's end at 128, adds nothing. An entry at 28 adds one
// load, whose e0 must equal a one-shot load with φ taken from the chain.
TEST(CreepMaps, HereditaryKelvinEntryAfterTheWindowAddsNothing) {
  const CreepFixture f;
  const CaseResult acc = f.loaded();
  const ph::CreepKernel kernel = ph::KelvinChainKernel{two_unit_chain()};
  // The state is given the address of the chain inside kernel, not a copy of it.
  auto state = ph::HereditaryState::create(2, &std::get<ph::KelvinChainKernel>(kernel).chain);
  state.histories[0].push_back({acc.bar_forces[0].f_local, 200.0});
  const ph::CreepWindow window{28.0, 128.0, 0.0};
  EXPECT_TRUE(ph::hereditary_creep_loads(f.ctx, kernel, f.all_bars(), {}, acc, state, window).empty());
  state.histories[0].push_back({acc.bar_forces[0].f_local, 28.0});
  const auto loads = ph::hereditary_creep_loads(f.ctx, kernel, f.all_bars(), {}, acc, state, window);
  ASSERT_EQ(loads.size(), 1u);
  const double expected = ph::chain_phi(two_unit_chain(), 128.0, 28.0) * f.law->creep_strain_ratio();
  const auto one_shot_like = ph::creep_strain_load(acc.bar_forces[0], ph::effective_rig(f.ctx, {}, 0),
                                                   f.law->creep_strain_ratio(),
                                                   ph::chain_phi(two_unit_chain(), 128.0, 28.0), 0.0);
  // Without span terms the history entry creeps the end-force field only.
  EXPECT_NE(expected, 0.0);
  // Only e0 is compared. one_shot_like also sees the span load stored in acc, while the history
  // entry holds end forces only, so their mid-span values can differ. A one-shot kernel must be
  // refused with logic_error.
  EXPECT_EQ(std::get<Strain>(loads[0]).e0, std::get<Strain>(*one_shot_like).e0);
  EXPECT_THROW(ph::hereditary_creep_loads(f.ctx, ph::OneShotKernel{}, f.all_bars(), {}, acc, state, window),
               std::logic_error);
}

// With 300 bars and a nonzero third window field, the one-shot loads must be identical whatever
// the thread count.
TEST(CreepMaps, SameLoadsOnAnyThreadCount) {
  const CreepFixture f(300);
  const CaseResult acc = f.loaded();
  const std::vector<double> ages(300, 28.0);
  const ph::CreepWindow window{28.0, 90.0, -1.0e-5};
  EXPECT_TRUE(brq_testing::same_on_any_thread_count(
      [&] { return ph::one_shot_creep_loads(f.ctx, f.all_bars(), {}, acc, ages, window); }));
}

}  // namespace
