// The legacy stage driver: span-by-span casting against the timeline driver, released supports,
// clamped unreached nodes, its accumulation rules and its refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "brq_analysis/phasing/staged_construction.hpp"
#include "phasing_run_fixtures.hpp"

namespace {

using namespace phasing_run_fixtures;
using ph::Stage;

constexpr double kL = 10.0, kQ = 10.0;

TEST(StagedConstruction, SpanBySpanEqualsTheTimelineDriver) {
  Builder b = continuous_beam(2, kL);
  b.load_case({uniform(1, -99.0)});  // the model's own cases are ignored
  const std::vector<Stage> stages = {{{1}, {}, {1, 2}, {}, {uniform(1, -kQ)}}, {{2}, {}, {3}, {}, {uniform(2, -kQ)}}};
  const auto states = ph::solve_staged_construction(b.model, stages);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_NEAR(std::abs(states[1].bar_forces[0].f_local[6 + 4]), 62.5, 1e-9);

  auto run = run_on(b.model);
  run.run({ev::Activate{{1}, {1, 2}}, ev::Charg{{uniform(1, -kQ)}}, ev::Etat{"1"}, ev::Activate{{2}, {3}},
           ev::Charg{{uniform(2, -kQ)}}});
  const auto& acc = run.state().acc;
  for (std::size_t i = 0; i < acc.u_full.size(); ++i) {
    EXPECT_NEAR(states[1].u_full[i], acc.u_full[i], 1e-12) << i;
    EXPECT_NEAR(states[1].reactions[i], acc.reactions[i], 1e-9) << i;
  }
  for (const auto& s : states) {
    EXPECT_EQ(s.case_id, -1);
    EXPECT_TRUE(s.non_superposable);
  }
  EXPECT_EQ(states[0].bar_forces[1].length, kL);
  // The span loads travel with the state: the moment at mid-span 1 reads the load between the ends.
  EXPECT_NEAR(std::abs(states[0].bar_forces[0].force_at(4, 0.5)), kQ * kL * kL / 8.0, 1e-9);
}

TEST(StagedConstruction, ReleasedSupportsSpringBackAndReadZero) {
  Builder b = continuous_beam(2, kL);
  const std::vector<Stage> stages = {
      {{1, 2}, {}, {1, 2, 3}, {}, {uniform(1, -kQ), uniform(2, -kQ)}},
      {{}, {}, {}, {2, 7}, {}},  // 7 was never a support: ignored
  };
  const auto states = ph::solve_staged_construction(b.model, stages);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(states[1].reactions[6 + k], 0.0);
  // The single span of 20 under q.
  EXPECT_NEAR(states[1].u_full[6 + 2], -5.0 * kQ * std::pow(2 * kL, 4) / (384.0 * kE * kIy), 1e-12);
  EXPECT_NEAR(states[1].reactions[2] + states[1].reactions[12 + 2], 2 * kL * kQ, 1e-9);
}

// A removed bar keeps its forces; a node left without bar or support is clamped where it was.
TEST(StagedConstruction, RemovedBarsKeepTheirForcesAndOrphanNodesStayPut) {
  Builder b = continuous_beam(2, kL);
  const std::vector<Stage> stages = {
      {{1, 2}, {}, {1, 2, 3}, {}, {uniform(2, -kQ)}},
      {{}, {2}, {}, {3}, {}},
      {{}, {}, {}, {}, {uniform(1, -kQ)}},
      {{}, {1}, {}, {1, 2}, {}},
  };
  const auto states = ph::solve_staged_construction(b.model, stages);
  EXPECT_EQ(states[1].bar_forces[1].f_local, states[0].bar_forces[1].f_local);
  EXPECT_EQ(states[2].bar_forces[1].f_local, states[0].bar_forces[1].f_local);
  EXPECT_EQ(states[2].u_full[12 + 2], states[1].u_full[12 + 2]);
  // No active bar: nothing solved, the previous displacements, the released reactions zeroed.
  EXPECT_EQ(states[3].u_full, states[2].u_full);
  for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(states[3].reactions[k], 0.0);
}

TEST(StagedConstruction, Refusals) {
  Builder b = continuous_beam(2, kL);
  Model cabled = b.model;
  cabled.cable_elements.push_back(CableElement{1, 1, 3, 19.9, 1e5, 0.0});
  Model invalid = b.model;
  invalid.bars[0].n2 = 42;
  const struct {
    const Model* model;
    std::vector<Stage> stages;
    std::string text;
  } cases[] = {
      {&cabled, {},
       "model carries cable elements, which staged construction (phasing v1) cannot represent (an exact catenary is a "
       "geometric nonlinearity; cables are consumed only by solve_cable_static, E2). Lifted by: E6 (landed): the "
       "legacy Stage surface stays cable-free by design - use the PhasageRun timeline driver (solve_phasage_cables) "
       "with ActivateCables"},
      {&b.model, {{{}, {}, {1}, {}, {nodal(2, 2, -5.0)}}},
       "assembly error: unsupported: staged construction stage 0: the stage loads no active bar, its loads would be "
       "lost"},
      {&b.model, {{{1}, {}, {1, 2}, {}, {}}, {{}, {}, {}, {}, {nodal(3, 2, -5.0)}}},
       "assembly error: unsupported: staged construction stage 1: load on node 3, which no active bar or active "
       "support carries"},
      {&b.model, {{{1}, {}, {1, 2}, {}, {load::SupportDisp{3, {0.0, 0.0, -0.01, {}, {}, {}}}}}},
       "assembly error: unsupported: staged construction stage 0: load on node 3, which no active bar or active "
       "support carries"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of([&] { ph::solve_staged_construction(*c.model, c.stages); }), c.text);

  // A bar load on a bar not in the stage fails the working model's load-case check.
  const std::string inactive = error_of([&] {
    ph::solve_staged_construction(b.model, {{{1}, {}, {1, 2}, {}, {uniform(2, -kQ)}}});
  });
  EXPECT_EQ(inactive.rfind("model error: ", 0), 0u) << inactive;
  EXPECT_EQ(error_of([&] { ph::solve_staged_construction(invalid, {}); }).rfind("model error: ", 0), 0u);
  EXPECT_TRUE(ph::solve_staged_construction(b.model, {}).empty());
}

}  // namespace
