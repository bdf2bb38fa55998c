// Weighted staged states from the origin ledgers: the combination order, the carried bar loads,
// the refusals in their order, and combinations of finite states past the largest double.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/prestress_ledgers.hpp"
#include "error_text.hpp"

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

// The nodes the states' displacements and reactions belong to.
const brq_model::Model& two_nodes() {
  static const brq_model::Model model = [] {
    brq_model::Model m;
    m.nodes = {{7, {0.0, 0.0, 0.0}}, {9, {6.0, 0.0, 0.0}}};
    return m;
  }();
  return model;
}

CaseResult final_of(const PrestressLedgers& l) {
  CaseResult acc = state(3.0 - 1.7 + 0.45);
  acc.bar_forces[0].local_loads = l.s_po.bar_forces[0].local_loads;
  return acc;
}

TEST(WeightedState, PrestressAndLossWeightsOnTopOfTheFinalState) {
  const PrestressLedgers l = ledgers();
  const CaseResult acc = final_of(l);
  const CaseResult w = l.weighted(acc, two_nodes(), 1.0, 1.02, 0.8);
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

  const CaseResult unit = l.weighted(acc, two_nodes(), 1.0, 1.0, 1.0);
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
      l.weighted(acc, two_nodes(), c.w_g, c.w_po, c.w_dp);
      ADD_FAILURE() << c.what;
    } catch (const AnalysisError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected) << c.what;
    }
  }
}

// Finite ledgers and weights whose combination passes the largest double: refused naming the
// first value that did (displacements, reactions, then bar by bar), whether the sum or a weighted
// term alone left the range, or two infinite terms met as NaN; just below, the plain combination.
TEST(WeightedState, ACombinationPastTheLargestDoubleIsRefusedNamingTheValue) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  struct Case {
    const char* what;
    double& (*at)(CaseResult&);  // the value a ledger holds near the limit
    std::size_t ledger;          // 0 S(G), 1 S(Po), 2 S(ΔP)
    double w_g, w_po, w_dp;
    const char* named;
  };
  const Case cases[] = {
      {"displacement", [](CaseResult& c) -> double& { return c.u_full[8]; }, 0, 3.0, 1.0, 1.0,
       "the displacement dz of node 9 passes"},
      {"reaction, negative weight", [](CaseResult& c) -> double& { return c.reactions[3]; }, 1, 1.0, -1.0, 1.0,
       "the reaction mx at node 7 passes"},
      {"end force", [](CaseResult& c) -> double& { return c.bar_forces[0].f_local[11]; }, 2, 1.0, 1.0, 3.0,
       "the end forces of bar 4 pass"},
      {"end displacement", [](CaseResult& c) -> double& { return c.bar_forces[0].d_local[4]; }, 0, 3.0, 1.0, 1.0,
       "the end displacements of bar 4 pass"},
      {"span load", [](CaseResult& c) -> double& { return c.bar_forces[0].span_load[1][2]; }, 2, 1.0, 1.0, 3.0,
       "the span loads of bar 4 pass"},
      {"point load summed with the final state's at its abscissa",
       [](CaseResult& c) -> double& { return std::get<BarPointLoad>(c.bar_forces[0].local_loads[0]).force[2]; }, 1,
       1.0, 2.0, 1.0, "the loads between the ends of bar 4 pass"},
  };
  const auto refusal = [](const std::string& named) {
    return "assembly error: overflow: weighted phasing state: summed onto the final state, " + named +
           " the largest finite number";
  };
  const auto weighted = [](const PrestressLedgers& l, double w_g, double w_po, double w_dp) {
    return test_support::error_text<AnalysisError>(
        [&] { (void)l.weighted(final_of(l), two_nodes(), w_g, w_po, w_dp); });
  };
  // The final state holds S(Po)'s point load (final_of), so it too is near the limit there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto with_value = [&](double v) {
      PrestressLedgers l = ledgers();
      CaseResult* origin[] = {&l.s_g, &l.s_po, &l.s_dp};
      c.at(*origin[c.ledger]) = v;
      return l;
    };
    EXPECT_EQ(weighted(with_value(0.9 * kLargest), c.w_g, c.w_po, c.w_dp), refusal(c.named));
    // Half as large, the combination fits: the plain one, in its order.
    PrestressLedgers below = with_value(0.45 * kLargest);
    CaseResult final_state = final_of(below);
    CaseResult combined = below.weighted(final_state, two_nodes(), c.w_g, c.w_po, c.w_dp);
    CaseResult* origin[] = {&below.s_g, &below.s_po, &below.s_dp};
    const double weight[] = {c.w_g, c.w_po, c.w_dp};  // the others are 1: their terms add zero
    const double plain = c.at(final_state) + (weight[c.ledger] - 1.0) * c.at(*origin[c.ledger]);
    EXPECT_GT(std::abs(plain), 0.8 * kLargest);
    EXPECT_EQ(c.at(combined), plain);
  }
  // Ordinary ledger values under a weight near the largest double: the weighted term alone passes
  // it (the first, the reaction fx at node 7, -15 × 1e308); with S(Po) of the opposite sign as
  // heavily weighted, the two infinite terms meet as NaN, refused the same way.
  EXPECT_EQ(weighted(ledgers(), 1e308, 1.0, 1.0), refusal("the reaction fx at node 7 passes"));
  EXPECT_EQ(weighted(ledgers(), 1e308, 1e308, 1.0), refusal("the reaction fx at node 7 passes"));
}

}  // namespace
