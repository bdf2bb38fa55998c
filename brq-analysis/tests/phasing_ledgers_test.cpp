// Weighted staged states from the origin ledgers: the combination order, the carried bar loads,
// and the refusals in their order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/prestress_ledgers.hpp"

namespace {

using brq_analysis::AnalysisError;
using brq_analysis::BarForces;
using brq_analysis::BarPointLoad;
using brq_analysis::CaseResult;
using brq_analysis::phasing::PrestressLedgers;

CaseResult state(double base) {
  CaseResult c;
  c.case_id = -1;
  c.non_superposable = true;
  for (int i = 0; i < 12; ++i) {
    c.u_full.push_back(base * (i + 1) * 1e-3);
    c.reactions.push_back(base * (i - 5));
  }
  BarForces bar;
  bar.bar = 4;
  bar.length = 6.0;
  for (int k = 0; k < 12; ++k) {
    bar.f_local[k] = base * (k + 2);
    bar.d_local[k] = base * k * 1e-4;
  }
  bar.span_load[2][0] = base;
  c.bar_forces.push_back(bar);
  return c;
}

PrestressLedgers ledgers() {
  PrestressLedgers l{state(3.0), state(-1.7), state(0.45), std::nullopt};
  l.s_po.bar_forces[0].local_loads.push_back(BarPointLoad{0.5, {0.0, 0.0, -2.0}});
  return l;
}

CaseResult final_of(const PrestressLedgers& l) {
  CaseResult acc = state(3.0 - 1.7 + 0.45);
  acc.bar_forces[0].local_loads = l.s_po.bar_forces[0].local_loads;
  return acc;
}

TEST(WeightedState, PrestressAndLossWeightsOnTopOfTheFinalState) {
  const PrestressLedgers l = ledgers();
  const CaseResult acc = final_of(l);
  const CaseResult w = l.weighted(acc, 1.0, 1.02, 0.8);
  for (std::size_t i = 0; i < acc.u_full.size(); ++i) {
    EXPECT_NEAR(w.u_full[i], acc.u_full[i] + 0.02 * l.s_po.u_full[i] - 0.2 * l.s_dp.u_full[i], 1e-15);
    EXPECT_NEAR(w.reactions[i], acc.reactions[i] + 0.02 * l.s_po.reactions[i] - 0.2 * l.s_dp.reactions[i], 1e-13);
  }
  const auto& bar = w.bar_forces[0];
  EXPECT_NEAR(bar.f_local[7], acc.bar_forces[0].f_local[7] + 0.02 * -1.7 * 9 - 0.2 * 0.45 * 9, 1e-13);
  EXPECT_NEAR(bar.span_load[2][0], acc.bar_forces[0].span_load[2][0] + 0.02 * -1.7 - 0.2 * 0.45, 1e-15);
  // The final state's point load and the weighted share of S(Po)'s, at the same abscissa: one load.
  ASSERT_EQ(bar.local_loads.size(), 1u);
  EXPECT_NEAR(std::get<BarPointLoad>(bar.local_loads[0]).force[2], -2.0 * 1.02, 1e-15);
  // The point load is read along the bar: weighted prestress share included.
  EXPECT_NEAR(bar.force_at(4, 0.75) - acc.bar_forces[0].force_at(4, 0.75),
              0.02 * l.s_po.bar_forces[0].force_at(4, 0.75) - 0.2 * l.s_dp.bar_forces[0].force_at(4, 0.75), 1e-12);

  const CaseResult unit = l.weighted(acc, 1.0, 1.0, 1.0);
  EXPECT_EQ(unit.u_full, acc.u_full);
  EXPECT_EQ(unit.bar_forces[0].f_local, acc.bar_forces[0].f_local);
  EXPECT_EQ(unit.case_id, -1);
}

TEST(WeightedState, RefusalsInTheirOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::string invalid =
      "the S(G)/S(Po)/S(DeltaP) origin ledgers were invalidated by: Deactivate — a weighted "
      "(ETAT PONDERE-class) state after this event would mis-attribute the released mixed-origin "
      "forces, so the request is rejected (docs/21 section 8 rule 2)";
  struct Case {
    const char* what;
    double w_g, w_po, w_dp;
    bool invalidated;
    bool short_reactions;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"NaN w_po before infinite w_dp", 1.0, nan, inf, false, false,
       "weighted phasing state: weight w_po = NaN is not finite — a NaN/Inf weight would poison every component of the combined state"},
      {"weight before invalidation", inf, 1.0, 1.0, true, false,
       "weighted phasing state: weight w_g = inf is not finite — a NaN/Inf weight would poison every component of the combined state"},
      {"invalidated even at unit weights", 1.0, 1.0, 1.0, true, true, invalid},
      {"layout", 1.0, 1.0, 1.0, false, true,
       "phasing snapshot field weighted.s_po.reactions has length 11 but the model layout requires 12 — the snapshot does not fit this model"},
  };
  for (const auto& c : cases) {
    PrestressLedgers l = ledgers();
    const CaseResult acc = final_of(l);
    if (c.invalidated) l.ledger_invalidated_by = "Deactivate";
    if (c.short_reactions) l.s_po.reactions.pop_back();
    try {
      l.weighted(acc, c.w_g, c.w_po, c.w_dp);
      ADD_FAILURE() << c.what;
    } catch (const AnalysisError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected) << c.what;
    }
  }
}

}  // namespace
