/*
 * Checks how ResultDb finds and builds results. `from_static` files each stored case under its
 * load-case id. `insert_owned` and `insert_ref` add entries of the other stored kinds.
 * `resolve_depth` either hands back a stored entry or forms a linear combination from a list of
 * CombinationSpec, refusing what cannot be combined and capping the nesting depth. Every helper
 * case is a fixed pattern scaled by a seed, so each combined number can be worked out by hand.
 */
#include "brq_analysis/results/resultdb.hpp"

#include "brq_analysis/results/static_results.hpp"

#include "brq_model/model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace brq_analysis;
using resultdb::ResultDb;

// `u_full[i]` = seed·(i+1) and `reactions[i]` = −seed·(i+1), so u_full[3] of a seed-2 case is 8.
// Bar 4 gets f_local[i] = seed·(10+i), so f_local[11] = 21·seed.
CaseResult node_case(std::int64_t id, double seed) {
  CaseResult c;
  c.case_id = id;
  for (std::size_t i = 0; i < 12; ++i) {
    c.u_full.push_back(seed * (i + 1));
    c.reactions.push_back(-seed * (i + 1));
  }
  BarForces b;
  b.bar = 4;
  b.length = 3.0;
  for (std::size_t i = 0; i < 12; ++i) b.f_local[i] = seed * (10.0 + i);
  c.bar_forces = {b};
  return c;
}

StaticResults results_of(std::vector<CaseResult> cases) {
  brq_model::Model m;
  // Two nodes give the 12 entries (2 × 6) that `node_case` fills.
  m.nodes = {{1, {}}, {2, {1, 0, 0}}};
  return StaticResults::from_snapshots(m, std::move(cases));
}

CombinationSpec comb(std::int64_t id, std::vector<CombinationSpec::Term> terms) {
  return CombinationSpec{id, std::move(terms), std::nullopt};
}

CombinationSpec::Term term(ResultKind kind, std::int64_t id, double coefficient) {
  return {ResultRef{kind, id}, coefficient};
}

TEST(ResultDb, FromStaticReferencesCasesByLoadCaseId) {
  const StaticResults r = results_of({node_case(7, 1.0), node_case(3, 2.0), node_case(7, 5.0)});
  // `find` returns addresses inside `r.cases`, so `r` must outlive `db`.
  const ResultDb db = ResultDb::from_static(r);

  // A later case with the same id replaces the earlier; the entry is the stored case itself.
  EXPECT_EQ(db.find(ResultKind::Case, 7), &r.cases[2]);
  EXPECT_EQ(db.find(ResultKind::Case, 3), &r.cases[1]);
  EXPECT_EQ(db.find(ResultKind::Case, 0), nullptr);
  // A stored case resolves at depth 0 to a handle that is not computed and points at the stored
  // case itself.
  auto found = db.resolve_depth(ResultKind::Case, 3, {}, 0);
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->is_computed());
  EXPECT_EQ(&found->get(), &r.cases[1]);

  // Load-case ids never stand for the other kinds.
  for (ResultKind kind : {ResultKind::Etat, ResultKind::Phasage, ResultKind::Spectre, ResultKind::Historique,
                          ResultKind::Env, ResultKind::Comb})
    EXPECT_FALSE(db.resolve_depth(kind, 3, {}, 0)) << static_cast<int>(kind);
}

// An owned entry is kept by the database, while a referenced one keeps the caller's address, so
// `held` must outlive `db`. Comb and Env cannot be stored this way and throw `invalid_argument`.
TEST(ResultDb, StoresOwnedAndReferencedSourcesOfTheStoredKinds) {
  const CaseResult held = node_case(1, 3.0);
  ResultDb db;
  db.insert_owned(ResultKind::Etat, 10, node_case(1, 2.0));
  db.insert_ref(ResultKind::Historique, 10, held);
  ASSERT_TRUE(db.find(ResultKind::Etat, 10));
  EXPECT_EQ(db.find(ResultKind::Etat, 10)->u_full[0], 2.0);
  EXPECT_EQ(db.find(ResultKind::Historique, 10), &held);
  EXPECT_EQ(db.find(ResultKind::Spectre, 10), nullptr);
  EXPECT_THROW(db.insert_owned(ResultKind::Comb, 1, node_case(1, 1.0)), std::invalid_argument);
  EXPECT_THROW(db.insert_ref(ResultKind::Env, 1, held), std::invalid_argument);
}

TEST(ResultDb, ResolvesCombinationsOfCasesAndCombinations) {
  const StaticResults r = results_of({node_case(1, 1.0), node_case(2, 10.0)});
  const ResultDb db = ResultDb::from_static(r);
  const std::vector<CombinationSpec> combos = {
      comb(5, {term(ResultKind::Case, 1, 2.0), term(ResultKind::Case, 2, -1.0)}),
      comb(6, {term(ResultKind::Comb, 5, 0.5), term(ResultKind::Case, 1, 1.0)}),
      comb(5, {term(ResultKind::Case, 2, 1.0)}),  // shadowed: the first definition with id 5 wins
  };

  // Comb 5 is 2·case1 − case2.
  auto c5 = db.resolve_depth(ResultKind::Comb, 5, combos, 0);
  ASSERT_TRUE(c5);
  EXPECT_TRUE(c5->is_computed());
  // A computed combination carries case_id −1.
  EXPECT_EQ(c5->get().case_id, -1);
  EXPECT_FALSE(c5->get().non_superposable);
  // u_full[3] = 2·4 − 40 = −32.
  EXPECT_DOUBLE_EQ(c5->get().u_full[3], 2.0 * 4.0 - 40.0);
  // f_local[11] = 2·21 − 210 = −168.
  EXPECT_DOUBLE_EQ(c5->get().bar_forces[0].f_local[11], 2.0 * 21.0 - 210.0);

  auto c6 = db.resolve_depth(ResultKind::Comb, 6, combos, 0);
  ASSERT_TRUE(c6);
  // Comb 5 reactions[5] = 2·(−6) − (−60) = 48, so comb 6 = 0.5·48 + (−6) = 18.
  EXPECT_DOUBLE_EQ(c6->get().reactions[5], 0.5 * (2.0 * -6.0 + 60.0) - 6.0);
}

TEST(ResultDb, RefusesCombinationsThatCannotBeFormed) {
  CaseResult frozen = node_case(9, 1.0);
  frozen.non_superposable = true;
  CaseResult other_bars = node_case(8, 1.0);
  // Bar 99 instead of bar 4, so this case cannot be summed bar by bar with the others.
  other_bars.bar_forces[0].bar = 99;
  const StaticResults r = results_of({node_case(1, 1.0), frozen, other_bars});
  const ResultDb db = ResultDb::from_static(r);

  struct Row {
    std::string what;
    std::vector<CombinationSpec> combos;
  };
  const std::vector<Row> rows = {
      {"no definition with the id", {comb(4, {term(ResultKind::Case, 1, 1.0)})}},
      {"no term", {comb(5, {})}},
      {"unknown case", {comb(5, {term(ResultKind::Case, 1, 1.0), term(ResultKind::Case, 2, 1.0)})}},
      {"non-superposable source", {comb(5, {term(ResultKind::Case, 9, 1.0)})}},
      {"bar layouts differ", {comb(5, {term(ResultKind::Case, 1, 1.0), term(ResultKind::Case, 8, 1.0)})}},
      {"env source", {comb(5, {term(ResultKind::Env, 1, 1.0)})}},
      {"itself", {comb(5, {term(ResultKind::Case, 1, 1.0), term(ResultKind::Comb, 5, 1.0)})}},
      {"a cycle through another", {comb(5, {term(ResultKind::Comb, 6, 1.0)}), comb(6, {term(ResultKind::Comb, 5, 1.0)})}},
  };
  // Comb 5 is requested in every row. In the first row only comb 4 exists. Case 2 was never
  // stored. The last two rows are self-reference and a two-step cycle.
  for (const Row& row : rows) EXPECT_FALSE(db.resolve_depth(ResultKind::Comb, 5, row.combos, 0)) << row.what;
}

// comb k (k = 1..n) names comb k+1 twice; comb n names case 1 twice: 2^n × case 1.
std::vector<CombinationSpec> doubling_chain(int n) {
  std::vector<CombinationSpec> combos;
  for (int k = 1; k <= n; ++k) {
    const auto source = k < n ? term(ResultKind::Comb, k + 1, 1.0) : term(ResultKind::Case, 1, 1.0);
    combos.push_back(comb(k, {source, source}));
  }
  return combos;
}

TEST(ResultDb, NestingDepthIsCappedAt32Combinations) {
  const StaticResults r = results_of({node_case(1, 1.0)});
  const ResultDb db = ResultDb::from_static(r);

  // 32 nested combinations are accepted and 33 are refused.
  auto at_cap = db.resolve_depth(ResultKind::Comb, 1, doubling_chain(32), 0);
  ASSERT_TRUE(at_cap);
  // Every path visits the shared sub-combinations: 2^32 leaves unless each is computed once.
  EXPECT_DOUBLE_EQ(at_cap->get().u_full[0], std::ldexp(1.0, 32));
  EXPECT_FALSE(db.resolve_depth(ResultKind::Comb, 1, doubling_chain(33), 0));

  // The depth argument counts the same way: a stored case resolves up to depth 64, a
  // combination only below it.
  const auto one = doubling_chain(1);
  EXPECT_TRUE(db.resolve_depth(ResultKind::Case, 1, {}, 64));
  EXPECT_FALSE(db.resolve_depth(ResultKind::Case, 1, {}, 65));
  EXPECT_TRUE(db.resolve_depth(ResultKind::Comb, 1, one, 62));
  EXPECT_FALSE(db.resolve_depth(ResultKind::Comb, 1, one, 63));
  EXPECT_FALSE(db.resolve_depth(ResultKind::Comb, 1, one, 64));
}

}  // namespace
