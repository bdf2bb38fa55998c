/*
 * Tests for StaticResults: point reads of displacements and reactions by case position, node id
 * and DOF; bar-record lookup by id; linear combination of cases; min/max envelopes; and the free
 * functions combine_caseresults and phasing::envelope_states. The fixtures build results directly
 * with from_snapshots, with a different value in every entry, so a wrong index or a mixed-up case
 * changes a number. expect_linear_sum recomputes each expected weighted sum from the source cases.
 * It also checks that the descriptive bar fields are copied from a reference record rather than
 * summed.
 */
#include "brq_analysis/results/static_results.hpp"

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/phasing.hpp"

#include "brq_model/model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace brq_analysis;

// Planted in one displacement and one bar displacement in the envelope test, where the expected
// extremes skip it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Distinct values everywhere, so that a wrong entry or a wrong case shows.
BarForces bar_record(std::int64_t id, double seed) {
  BarForces b;
  b.bar = id;
  // Length depends on the id only, so bar 7 gives 9 and bar 3 gives 5 whatever the seed.
  b.length = 2.0 + id;
  for (std::size_t i = 0; i < 12; ++i) {
    // f_local rises with i (seed 1 gives 1..12, seed -2 gives -2..-24) and d_local falls with i
    // (12e-3·seed down to 1e-3·seed), so no two entries share a value.
    b.f_local[i] = seed * (i + 1);
    b.d_local[i] = seed * 1e-3 * (12.0 - i);
  }
  b.eiy = 100.0 * id + seed;  // descriptive: must come from the reference record
  b.eiz = 200.0 * id + seed;
  b.gasy = 10.0 * id + seed;
  b.gasz = 20.0 * id + seed;
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t k = 0; k < 3; ++k) b.span_load[a][k] = seed * (a + 1) - k;
  return b;
}

// Six DOFs per node, node after node: entry i holds u = seed·0.01·(i+1) and reaction −seed·(i+3).
// Case 1 with seed 1 therefore has u = 0.01 and reaction −3 at node 10 dx. The second bar gets
// seed + 0.5 so that its record differs from the first.
CaseResult case_result(std::int64_t id, double seed, std::size_t nodes = 2) {
  CaseResult c;
  c.case_id = id;
  for (std::size_t i = 0; i < 6 * nodes; ++i) {
    c.u_full.push_back(seed * 0.01 * (i + 1));
    c.reactions.push_back(-seed * (i + 3));
  }
  c.bar_forces = {bar_record(7, seed), bar_record(3, seed + 0.5)};
  return c;
}

// Nodes are found by id and placed by position, so node 20's DOFs start at index 6.
brq_model::Model two_nodes() {
  brq_model::Model m;
  m.nodes = {{10, {}}, {20, {1, 0, 0}}};
  return m;
}

// The case ids are 1, 2 and 5, but every read and combination addresses the cases by their
// positions 0, 1 and 2.
StaticResults three_cases() {
  return StaticResults::from_snapshots(
      two_nodes(), {case_result(1, 1.0), case_result(2, -2.0), case_result(5, 0.25)});
}

// The terms are given already merged, so a case listed twice in the combination appears once here
// with the summed weight. Only the linear fields are compared as sums; the id, length and
// stiffnesses must equal those of the reference. The result must come out as a superposable case
// with id −1.
void expect_linear_sum(const CaseResult& got, const std::vector<std::pair<const CaseResult*, double>>& terms,
                       const CaseResult& reference) {
  ASSERT_EQ(got.u_full.size(), reference.u_full.size());
  ASSERT_EQ(got.bar_forces.size(), reference.bar_forces.size());
  for (std::size_t i = 0; i < got.u_full.size(); ++i) {
    double u = 0.0, r = 0.0;
    for (auto [c, k] : terms) {
      u += k * c->u_full[i];
      r += k * c->reactions[i];
    }
    EXPECT_DOUBLE_EQ(got.u_full[i], u) << i;
    EXPECT_DOUBLE_EQ(got.reactions[i], r) << i;
  }
  for (std::size_t b = 0; b < got.bar_forces.size(); ++b) {
    const BarForces& g = got.bar_forces[b];
    const BarForces& ref = reference.bar_forces[b];
    for (std::size_t i = 0; i < 12; ++i) {
      double f = 0.0, d = 0.0;
      for (auto [c, k] : terms) {
        f += k * c->bar_forces[b].f_local[i];
        d += k * c->bar_forces[b].d_local[i];
      }
      EXPECT_DOUBLE_EQ(g.f_local[i], f);
      EXPECT_DOUBLE_EQ(g.d_local[i], d);
    }
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t k = 0; k < 3; ++k) {
        double s = 0.0;
        for (auto [c, coef] : terms) s += coef * c->bar_forces[b].span_load[a][k];
        EXPECT_DOUBLE_EQ(g.span_load[a][k], s);
      }
    EXPECT_EQ(g.bar, ref.bar);
    EXPECT_EQ(g.length, ref.length);
    EXPECT_EQ(g.eiy, ref.eiy);
    EXPECT_EQ(g.eiz, ref.eiz);
    EXPECT_EQ(g.gasy, ref.gasy);
    EXPECT_EQ(g.gasz, ref.gasz);
  }
  EXPECT_EQ(got.case_id, -1);
  EXPECT_FALSE(got.non_superposable);
}

TEST(StaticResultsReads, PointReadsCheckDofNodeAndCase) {
  const StaticResults r = three_cases();
  struct Read {
    std::size_t case_index;
    std::int64_t node;
    std::size_t dof;
    std::optional<double> disp, reaction;
  };
  // Row 2 reads node 20 dz, index 8: u = 0.25·0.01·9 and reaction −0.25·11. Row 1 reads index 11:
  // −2·0.01·12 and −(−2)·14 = 28.
  const Read reads[] = {
      {0, 10, 0, 0.01, -3.0},
      {1, 20, 5, -2.0 * 0.01 * 12, 2.0 * 14},
      {2, 20, 2, 0.25 * 0.01 * 9, -0.25 * 11},
      {0, 10, 6, std::nullopt, std::nullopt},  // dof past rz, even for a known node
      {0, 30, 0, std::nullopt, std::nullopt},  // unknown node
      {3, 10, 0, std::nullopt, std::nullopt},  // case position = number of cases
  };
  for (const Read& q : reads) {
    SCOPED_TRACE(testing::Message() << q.case_index << " " << q.node << " " << q.dof);
    EXPECT_EQ(r.node_disp(q.case_index, q.node, q.dof), q.disp);
    EXPECT_EQ(r.reaction(q.case_index, q.node, q.dof), q.reaction);
  }
  EXPECT_EQ(r.dofs_per_node, 6u);
}

TEST(StaticResultsReads, RepeatedNodeIdReadsTheLaterNode) {
  brq_model::Model m;
  // Both nodes have id 4; dx of the later one is index 6, whose displacement is 0.01·7.
  m.nodes = {{4, {}}, {4, {1, 0, 0}}};
  const StaticResults r = StaticResults::from_snapshots(m, {case_result(1, 1.0)});
  EXPECT_EQ(r.node_disp(0, 4, 0), 0.01 * 7);
}

TEST(StaticResultsReads, ShortVectorsReadAsAbsent) {
  const StaticResults r = three_cases();
  // An empty combination yields a case whose u_full and reactions are empty, so any read must come
  // back absent rather than index past the end.
  const std::optional<StaticResults> empty = r.combination({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->node_disp(0, 10, 0), std::nullopt);
  EXPECT_EQ(empty->reaction(0, 20, 3), std::nullopt);
}

TEST(StaticResultsReads, BarLookupTakesTheFirstRecordOfEachCase) {
  StaticResults r = StaticResults::from_snapshots(
      two_nodes(), {case_result(1, 1.0), case_result(2, -2.0), case_result(5, 0.25), case_result(6, 3.0)});
  // Case 1 then holds three records but only two distinct ids, so first_bar_records still has two
  // entries.
  r.cases[1].bar_forces.push_back(bar_record(7, 99.0));  // a repeated id: the earlier record wins
  std::swap(r.cases[3].bar_forces[0], r.cases[3].bar_forces[1]);  // as many bars, in another order
  // Twice over: the second pass reads the indexes the first one made.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t c = 0; c < 4; ++c) {
      const auto first = r.first_bar_records(c);
      ASSERT_EQ(first.size(), 2u);
      for (const std::int64_t bar : {7, 3}) {
        // Bar 7 sits at position 0 in cases 0–2 and at 1 in case 3; bar 3 is the reverse. For c =
        // 3 and bar 7, (true) == (false) is false, which selects position 1.
        const std::size_t at = (bar == 7) == (c != 3) ? 0 : 1;
        EXPECT_EQ(r.bar_record(c, bar), first.at(bar)) << c << " " << bar;
        EXPECT_EQ(r.bar_record(c, bar), &r.cases[c].bar_forces[at]) << c << " " << bar;
      }
      // An id that is absent from the case gives nullptr.
      EXPECT_EQ(r.bar_record(c, 4), nullptr);
    }
  }
  // Position 4 equals the number of cases, so the read is out of range.
  EXPECT_EQ(r.bar_record(4, 7), nullptr);
  EXPECT_TRUE(r.first_bar_records(4).empty());
}

// A copy (a derived result starts as one) keeps none of the original's indexes: once its cases
// are changed it reads its own records.
TEST(StaticResultsReads, ACopyIndexesItsOwnBars) {
  const StaticResults original = three_cases();
  ASSERT_NE(original.bar_record(0, 7), nullptr);  // indexed
  StaticResults copy = original;
  // After the swap, position 0 of the copy holds bar 3. An index shared with the original would
  // make bar_record(0, 7) return that record, and the ->bar check below would fail.
  std::swap(copy.cases[0].bar_forces[0], copy.cases[0].bar_forces[1]);
  for (const std::int64_t bar : {7, 3}) {
    ASSERT_NE(copy.bar_record(0, bar), nullptr);
    EXPECT_EQ(copy.bar_record(0, bar)->bar, bar);
    EXPECT_EQ(original.bar_record(0, bar)->bar, bar);
  }
}

TEST(StaticResultsCombination, SumsLinearFieldsAndCopiesDescriptiveOnes) {
  const StaticResults r = three_cases();
  const auto& c = r.cases;
  struct Row {
    Combination terms;
    std::vector<std::pair<const CaseResult*, double>> expected;
  };
  // The second row lists case 0 twice and expects it once with weight 2.
  const Row rows[] = {
      {{{0, 1.0}, {1, 1.0}}, {{&c[0], 1.0}, {&c[1], 1.0}}},  // superposition A + B
      {{{0, 1.0}, {0, 1.0}}, {{&c[0], 2.0}}},
      {{{0, 2.0}, {1, -1.0}}, {{&c[0], 2.0}, {&c[1], -1.0}}},
      // Descriptive fields come from case 0 even when it is not a term.
      {{{2, 0.5}, {1, 3.0}}, {{&c[2], 0.5}, {&c[1], 3.0}}},
  };
  for (const Row& row : rows) {
    const std::optional<StaticResults> comb = r.combination(row.terms);
    ASSERT_TRUE(comb);
    ASSERT_EQ(comb->cases.size(), 1u);
    expect_linear_sum(comb->cases[0], row.expected, c[0]);
    // Node positions are carried over unchanged from the source results.
    EXPECT_EQ(comb->node_positions, r.node_positions);
  }
}

TEST(StaticResultsCombination, CombinedCaseMayBeCombinedAgain) {
  const StaticResults r = three_cases();
  const std::optional<StaticResults> once = r.combination({{0, 1.0}, {1, 1.0}});
  ASSERT_TRUE(once);
  // The first combination holds one case, at position 0, so it can serve as a term again.
  const std::optional<StaticResults> twice = once->combination({{0, -0.5}});
  ASSERT_TRUE(twice);
  EXPECT_DOUBLE_EQ(twice->cases[0].u_full[3], -0.5 * (r.cases[0].u_full[3] + r.cases[1].u_full[3]));
}

// With no terms, u_full and reactions stay empty, but the bars are laid out as in case 0: same ids
// and stiffnesses, with every force zero.
TEST(StaticResultsCombination, EmptyCombinationKeepsTheBarLayoutWithZeroForces) {
  const StaticResults r = three_cases();
  const std::optional<StaticResults> comb = r.combination({});
  ASSERT_TRUE(comb);
  const CaseResult& c = comb->cases[0];
  EXPECT_TRUE(c.u_full.empty());
  EXPECT_TRUE(c.reactions.empty());
  ASSERT_EQ(c.bar_forces.size(), 2u);
  EXPECT_EQ(c.bar_forces[1].bar, 3);
  EXPECT_EQ(c.bar_forces[1].eiz, r.cases[0].bar_forces[1].eiz);
  for (double f : c.bar_forces[1].f_local) EXPECT_EQ(f, 0.0);
  EXPECT_EQ(c.bar_forces[1].force_at(4, 0.5), 0.0);

  // Results without cases have no case 0 to take that layout from, so even the empty combination
  // is absent.
  const StaticResults none = StaticResults::from_snapshots(two_nodes(), {});
  EXPECT_FALSE(none.combination({}));
}

TEST(StaticResultsCombination, RefusedCombinationsAreAbsent) {
  StaticResults r = three_cases();
  // Case 3 lacks a bar, case 4 has the bars in another order: summing record by record would
  // read past the end or add different bars together.
  CaseResult fewer = case_result(8, 1.0);
  fewer.bar_forces.pop_back();
  CaseResult swapped = case_result(9, 1.0);
  std::swap(swapped.bar_forces[0], swapped.bar_forces[1]);
  CaseResult frozen = case_result(10, 1.0);
  frozen.non_superposable = true;
  r.cases.push_back(fewer);
  r.cases.push_back(swapped);
  r.cases.push_back(frozen);
  // Six cases exist, at positions 0–5, so position 6 is out of range. Position 3 lacks a bar,
  // position 4 has its bars swapped, and position 5 is non-superposable.
  const Combination refused[] = {
      {{6, 1.0}},            // out of range
      {{6, 1.0}, {0, 1.0}},  // out of range after a valid term
      {{0, 1.0}, {3, 1.0}},
      {{4, 1.0}},
      {{5, 1.0}},
  };
  for (const Combination& terms : refused) {
    EXPECT_FALSE(r.combine_cases(terms)) << terms.front().case_index;
    EXPECT_FALSE(r.combination(terms)) << terms.front().case_index;
    // An envelope is refused as soon as one of its combinations is refused, even when the first
    // one is valid.
    EXPECT_FALSE(r.envelope({{{0, 1.0}}, terms})) << terms.front().case_index;
  }
}

TEST(StaticResultsCombination, ConcentratedLoadsSuperposeAlongTheBar) {
  StaticResults r = three_cases();
  r.cases[0].bar_forces[0].local_loads = {BarPointLoad{0.25, {0, 0, 4.0}}};
  r.cases[1].bar_forces[0].local_loads = {BarPatchLoad{0.5, 0.9, {1, 2, 0}, {0, 1, 3}}};
  // The combined bar carries case 0's descriptive fields. Giving case 1's bar the same stiffnesses
  // makes the two bars differ only in their loads, so 1.5a − 2b is the exact expectation along the
  // span.
  r.cases[1].bar_forces[0].eiy = r.cases[0].bar_forces[0].eiy;
  r.cases[1].bar_forces[0].eiz = r.cases[0].bar_forces[0].eiz;
  r.cases[1].bar_forces[0].gasy = r.cases[0].bar_forces[0].gasy;
  r.cases[1].bar_forces[0].gasz = r.cases[0].bar_forces[0].gasz;
  const std::optional<StaticResults> comb = r.combination({{0, 1.5}, {1, -2.0}});
  ASSERT_TRUE(comb);
  const BarForces& a = r.cases[0].bar_forces[0];
  const BarForces& b = r.cases[1].bar_forces[0];
  const BarForces& c = comb->cases[0].bar_forces[0];
  for (double xi : {0.1, 0.25, 0.4, 0.6, 0.95}) {
    const auto fa = a.forces_at(xi), fb = b.forces_at(xi), fc = c.forces_at(xi);
    const auto da = a.local_disp_at(xi), db = b.local_disp_at(xi), dc = c.local_disp_at(xi);
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_NEAR(fc[k], 1.5 * fa[k] - 2.0 * fb[k], 1e-10) << k << " at " << xi;
      EXPECT_NEAR(dc[k], 1.5 * da[k] - 2.0 * db[k], 1e-12) << k << " at " << xi;
    }
  }
}

TEST(StaticResultsEnvelope, MinimumAndMaximumPerEntry) {
  StaticResults r = three_cases();
  r.cases[0].u_full[2] = kNaN;
  r.cases[1].bar_forces[1].d_local[4] = kNaN;
  // Three single-term combinations are enveloped into two cases: position 0 holds the minima and
  // position 1 the maxima.
  const std::optional<StaticResults> env = r.envelope({{{0, 1.0}}, {{1, 1.0}}, {{2, 1.0}}});
  ASSERT_TRUE(env);
  ASSERT_EQ(env->cases.size(), 2u);
  const CaseResult& lo = env->cases[0];
  const CaseResult& hi = env->cases[1];
  const auto extremes = [&](auto read) {
    std::vector<double> v;
    for (const CaseResult& c : r.cases)
      if (!std::isnan(read(c))) v.push_back(read(c));
    // Values that are NaN are dropped before the min and max, which is the rule the envelope is
    // expected to follow.
    return std::pair{*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
  };
  for (std::size_t i = 0; i < 12; ++i) {
    const auto u = extremes([&](const CaseResult& c) { return c.u_full[i]; });
    EXPECT_EQ(lo.u_full[i], u.first) << i;  // a NaN loses against any number
    EXPECT_EQ(hi.u_full[i], u.second) << i;
    const auto re = extremes([&](const CaseResult& c) { return c.reactions[i]; });
    EXPECT_EQ(lo.reactions[i], re.first);
    EXPECT_EQ(hi.reactions[i], re.second);
    for (std::size_t b = 0; b < 2; ++b) {
      const auto f = extremes([&](const CaseResult& c) { return c.bar_forces[b].f_local[i]; });
      const auto d = extremes([&](const CaseResult& c) { return c.bar_forces[b].d_local[i]; });
      EXPECT_EQ(lo.bar_forces[b].f_local[i], f.first);
      EXPECT_EQ(hi.bar_forces[b].f_local[i], f.second);
      EXPECT_EQ(lo.bar_forces[b].d_local[i], d.first);
      EXPECT_EQ(hi.bar_forces[b].d_local[i], d.second);
    }
  }
  for (const CaseResult* c : {&lo, &hi}) {
    EXPECT_EQ(c->case_id, -1);
    // Enveloped cases are flagged non-superposable, which is why the combination below is refused.
    EXPECT_TRUE(c->non_superposable);
    // Span loads and descriptive fields are those of the first combination.
    EXPECT_EQ(c->bar_forces[1].span_load, r.cases[0].bar_forces[1].span_load);
    EXPECT_EQ(c->bar_forces[1].eiy, r.cases[0].bar_forces[1].eiy);
  }
  // An envelope's cases cannot enter a combination.
  EXPECT_FALSE(env->combination({{0, 1.0}}));
  // An empty combination uses no case as a term, so it is still accepted on an envelope.
  EXPECT_TRUE(env->combination({}));
}

TEST(StaticResultsEnvelope, SingleCombinationGivesTwoCopies) {
  const StaticResults r = three_cases();
  // With one combination, the minimum and the maximum are both that combination itself.
  const std::optional<StaticResults> env = r.envelope({{{0, 1.0}}});
  ASSERT_TRUE(env);
  for (const CaseResult& c : env->cases) {
    EXPECT_EQ(c.u_full, r.cases[0].u_full);
    EXPECT_EQ(c.reactions, r.cases[0].reactions);
    EXPECT_EQ(c.bar_forces[0].f_local, r.cases[0].bar_forces[0].f_local);
    EXPECT_EQ(c.case_id, -1);
    EXPECT_TRUE(c.non_superposable);
  }
}

TEST(StaticResultsEnvelope, AbsentWithoutCombinationsOrWithDifferentShapes) {
  const StaticResults r = three_cases();
  EXPECT_FALSE(r.envelope({}));
  // An empty combination has zero DOF entries while case 0 has 12, so the two cannot be enveloped
  // entry by entry.
  EXPECT_FALSE(r.envelope({{}, {{0, 1.0}}}));  // empty vectors against full ones
}

TEST(EnvelopeStates, RefusalsNameTheirReason) {
  struct Row {
    std::vector<CaseResult> states;
    phasing::StagingReject reason;
    std::string text;
  };
  // One node gives six DOF entries against twelve in the other state.
  CaseResult short_u = case_result(2, 1.0, 1);
  CaseResult other_bar = case_result(3, 1.0);
  // Same DOF count as the first state, but a different bar id, which changes the bar set.
  other_bar.bar_forces[1].bar = 99;
  const std::string mismatch =
      "phasage envelope states differ in shape (DOF count or bar set): they cannot be enveloped "
      "component-wise";
  const Row rows[] = {
      {{},
       phasing::StagingReject::EmptyEnvelopeSelection,
       "phasage envelope selection is empty: no ETAT state to envelope (an envelope of zero "
       "states has no extreme)"},
      {{case_result(1, 1.0), short_u}, phasing::StagingReject::EnvelopeShapeMismatch, mismatch},
      {{case_result(1, 1.0), other_bar}, phasing::StagingReject::EnvelopeShapeMismatch, mismatch},
  };
  for (const Row& row : rows) {
    try {
      phasing::envelope_states(row.states);
      ADD_FAILURE() << "no error for " << row.text;
    } catch (const AnalysisError& e) {
      EXPECT_EQ(std::string(e.what()), row.text);
      // The error's kind and its Staging payload have to agree with the message, not only its
      // text.
      ASSERT_EQ(e.kind(), 19u);
      EXPECT_EQ(std::get<AnalysisError::Staging>(e.payload()).reason.reason, row.reason);
    }
  }
}

TEST(CombineCaseResults, SumsCasesOfTheSameShape) {
  const CaseResult a = case_result(1, 1.0), b = case_result(2, -3.0);
  // b is listed first, so the descriptive fields must come from b rather than from a.
  const std::optional<CaseResult> sum = combine_caseresults({{b, 2.0}, {a, 0.5}});
  ASSERT_TRUE(sum);
  expect_linear_sum(*sum, {{&b, 2.0}, {&a, 0.5}}, b);  // descriptive fields of the first term
}

TEST(CombineCaseResults, RefusesOtherShapes) {
  const CaseResult a = case_result(1, 1.0);
  CaseResult frozen = a;
  frozen.non_superposable = true;
  CaseResult short_u = a;
  short_u.u_full.pop_back();
  CaseResult long_r = a;
  long_r.reactions.push_back(1.0);
  CaseResult fewer_bars = a;
  fewer_bars.bar_forces.pop_back();
  CaseResult other_bar = a;
  other_bar.bar_forces[0].bar = 42;
  EXPECT_FALSE(combine_caseresults({}));
  // Each malformed case is tried both as the first term and as a later one, so the check is
  // symmetric rather than made only against the first term.
  for (const CaseResult* odd : {&frozen, &short_u, &long_r, &fewer_bars, &other_bar}) {
    EXPECT_FALSE(combine_caseresults({{a, 1.0}, {*odd, 1.0}}));
    EXPECT_FALSE(combine_caseresults({{*odd, 1.0}, {a, 1.0}}));
  }
}

}  // namespace
