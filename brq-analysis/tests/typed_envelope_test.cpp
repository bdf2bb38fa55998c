#include "brq_analysis/envelope/typed_envelope.hpp"

#include "brq_analysis/results/static_results.hpp"

#include "brq_model/model.hpp"
#include "brq_testing/thread_count.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace brq_analysis;
using Vec6 = std::array<double, 6>;
using Vec12 = std::array<double, 12>;
using Family = Privileged::Family;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Vec6 times(double c, const Vec6& v) {
  Vec6 out;
  for (std::size_t k = 0; k < 6; ++k) out[k] = c * v[k];
  return out;
}

// A case with the given displacements per node (reactions: their negatives × 10) and bars.
CaseResult make_case(std::int64_t id, const std::vector<Vec6>& disp, const std::vector<BarForces>& bars = {}) {
  CaseResult c;
  c.case_id = id;
  for (const Vec6& v : disp)
    for (double x : v) {
      c.u_full.push_back(x);
      c.reactions.push_back(-10.0 * x);
    }
  c.bar_forces = bars;
  return c;
}

BarForces bar(std::int64_t id, const Vec12& f_local) {
  BarForces b;
  b.bar = id;
  b.length = 2.0;
  b.f_local = f_local;
  return b;
}

StaticResults results_of(std::vector<CaseResult> cases, std::vector<std::int64_t> node_ids = {1, 2, 3}) {
  brq_model::Model m;
  for (std::int64_t id : node_ids) m.nodes.push_back({id, {}});
  return StaticResults::from_snapshots(m, std::move(cases));
}

EnvelopeSpec::Term term(std::int64_t case_id, double cfmin, double cfmax, ResultKind kind = ResultKind::Case) {
  return {ResultRef{kind, case_id}, cfmin, cfmax};
}

EnvelopeSpec spec(EnvelopeKind kind, Privileged privileged, std::vector<EnvelopeSpec::Term> terms,
                  std::int64_t id = 40) {
  return EnvelopeSpec{id, kind, std::move(terms), privileged, std::nullopt};
}

constexpr Privileged kDz{Family::Depla, 2};
constexpr Privileged kMy{Family::Effort, 4};

// Three nodes, three cases with distinct values everywhere, so a wrong source or node shows.
StaticResults three_cases() {
  return results_of({
      make_case(1, {{1, 2, 3, 4, 5, 6}, {1, 1, -2, 1, 1, 1}, {0, 0, 7, 0, 0, 0}}),
      make_case(2, {{-1, -2, 8, -4, -5, -6}, {3, 3, -1, 3, 3, 3}, {9, 9, 7, 9, 9, 9}}),
      make_case(5, {{10, 20, -3, 40, 50, 60}, {2, 2, -2, 2, 2, 2}, {5, 5, 6, 5, 5, 5}}),
  });
}

TEST(NodeEnvelope, EnvTakesTheStateOfEachExtremeWithItsConcomitantValues) {
  const StaticResults r = three_cases();
  // cfmax plays no part in an env definition.
  auto env = eval_node_envelope(r, spec(EnvelopeKind::Env, kDz, {term(1, 1.0, 9.0), term(2, 0.5, 9.0), term(5, 2.0, -9.0)}));
  ASSERT_TRUE(env);
  EXPECT_EQ(env->id, 40);
  EXPECT_EQ(env->privileged, kDz);
  ASSERT_EQ(env->entries.size(), 3u);

  // Node 1: dz candidates 3, 4, -6: max from case 2 at 0.5, min from case 5 at 2.0.
  EXPECT_EQ(env->entries[0].node, 1);
  EXPECT_EQ(env->entries[0].max, times(0.5, {-1, -2, 8, -4, -5, -6}));
  EXPECT_EQ(env->entries[0].min, times(2.0, {10, 20, -3, 40, 50, 60}));
  // Node 2: dz candidates -2, -0.5, -4.
  EXPECT_EQ(env->entries[1].max, times(0.5, {3, 3, -1, 3, 3, 3}));
  EXPECT_EQ(env->entries[1].min, times(2.0, {2, 2, -2, 2, 2, 2}));
  // Node 3: dz candidates 7, 3.5, 12.
  EXPECT_EQ(env->entries[2].max, times(2.0, {5, 5, 6, 5, 5, 5}));
  EXPECT_EQ(env->entries[2].min, times(0.5, {9, 9, 7, 9, 9, 9}));
}

TEST(NodeEnvelope, ReactionEnvelopeReadsTheReactions) {
  const StaticResults r = three_cases();
  auto env = eval_node_envelope(r, spec(EnvelopeKind::Env, {Family::Reaction, 2}, {term(1, 1, 1), term(2, 1, 1)}));
  ASSERT_TRUE(env);
  // Reactions are -10 × the displacements: the extremes swap sources.
  EXPECT_EQ(env->entries[0].max, times(-10.0, {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(env->entries[0].min, times(-10.0, {-1, -2, 8, -4, -5, -6}));
}

TEST(NodeEnvelope, CombFactorsGiveTheCornersOfTheCoefficientRange) {
  // dz positive at node 1, negative at node 2, zero at node 3.
  const Vec6 n1{1, 2, 3, 4, 5, 6}, n2{1, -1, -2, 1, 1, 1}, n3{4, 5, 0, 6, 7, 8};
  const StaticResults r = results_of({make_case(1, {n1, n2, n3})});
  auto env = eval_node_envelope(r, spec(EnvelopeKind::Comb, kDz, {term(1, 0.9, 1.35)}));
  ASSERT_TRUE(env);
  EXPECT_EQ(env->entries[0].max, times(1.35, n1));
  EXPECT_EQ(env->entries[0].min, times(0.9, n1));
  EXPECT_EQ(env->entries[1].max, times(0.9, n2));
  EXPECT_EQ(env->entries[1].min, times(1.35, n2));
  EXPECT_EQ(env->entries[2].max, times(1.35, n3));
  EXPECT_EQ(env->entries[2].min, times(1.35, n3));
}

TEST(NodeEnvelope, CombSumsEachSourceAtItsOwnCorner) {
  const StaticResults r = three_cases();
  auto env = eval_node_envelope(r, spec(EnvelopeKind::Comb, kDz, {term(1, 0.0, 1.0), term(5, -1.0, 2.0)}));
  ASSERT_TRUE(env);
  // Node 1: case 1 dz = 3 (max at 1, min at 0), case 5 dz = -3 (max at -1, min at 2).
  const Vec6 c1{1, 2, 3, 4, 5, 6}, c5{10, 20, -3, 40, 50, 60};
  Vec6 max, min;
  for (std::size_t k = 0; k < 6; ++k) {
    max[k] = 1.0 * c1[k] + -1.0 * c5[k];
    min[k] = 0.0 * c1[k] + 2.0 * c5[k];
  }
  EXPECT_EQ(env->entries[0].max, max);
  EXPECT_EQ(env->entries[0].min, min);
  EXPECT_DOUBLE_EQ(env->entries[0].max[2], 6.0);
  EXPECT_DOUBLE_EQ(env->entries[0].min[2], -6.0);
}

TEST(NodeEnvelope, TiesKeepTheEarlierSourceAndNaNLosesToNumbers) {
  const Vec6 a{1, 1, 5, 1, 1, 1}, b{2, 2, 5, 2, 2, 2}, nan_dz{3, 3, kNaN, 3, 3, 3}, c{4, 4, 9, 4, 4, 4},
      d{5, 5, -9, 5, 5, 5};
  const StaticResults r = results_of({make_case(1, {a, nan_dz, nan_dz}), make_case(2, {b, c, nan_dz}),
                                      make_case(3, {a, d, nan_dz})});
  auto env = eval_node_envelope(r, spec(EnvelopeKind::Env, kDz, {term(1, 1, 1), term(2, 1, 1), term(3, 1, 1)}));
  ASSERT_TRUE(env);
  // Equal privileged values: the earlier source gives both extremes.
  EXPECT_EQ(env->entries[0].max, a);
  EXPECT_EQ(env->entries[0].min, a);
  // A NaN first candidate must not hide the later sources.
  EXPECT_EQ(env->entries[1].max, c);
  EXPECT_EQ(env->entries[1].min, d);
  // With no number at all the first candidate stays, NaN visible.
  EXPECT_EQ(env->entries[2].max[0], 3.0);
  EXPECT_TRUE(std::isnan(env->entries[2].min[2]));
}

TEST(NodeEnvelope, EntriesFollowNodePositionsAndShortVectorsReadZero) {
  CaseResult shorter = make_case(2, {{7, 7, 7, 7, 7, 7}});  // holds node position 0 only
  // Node id 4 appears twice: only its later position counts.
  const StaticResults r = results_of({make_case(1, {{1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3}}),
                                      shorter},
                                     {9, 4, 4});
  auto env = eval_node_envelope(r, spec(EnvelopeKind::Env, {Family::Depla, 0}, {term(1, 1, 1), term(2, 1, 1)}));
  ASSERT_TRUE(env);
  ASSERT_EQ(env->entries.size(), 2u);
  EXPECT_EQ(env->entries[0].node, 9);
  EXPECT_EQ(env->entries[0].max, (Vec6{7, 7, 7, 7, 7, 7}));
  EXPECT_EQ(env->entries[1].node, 4);
  EXPECT_EQ(env->entries[1].max, (Vec6{3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(env->entries[1].min, (Vec6{}));
}

TEST(NodeEnvelope, RefusedDefinitions) {
  CaseResult frozen = make_case(8, {{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}});
  frozen.non_superposable = true;
  std::vector<CaseResult> cases = three_cases().cases;
  cases.push_back(frozen);
  const StaticResults r = results_of(cases);

  struct Row {
    std::string what;
    EnvelopeSpec def;
  };
  const std::vector<Row> rows = {
      {"no privileged component", spec(EnvelopeKind::Env, {}, {term(1, 1, 1)})},
      {"effort component", spec(EnvelopeKind::Env, kMy, {term(1, 1, 1)})},
      {"dof above 5", spec(EnvelopeKind::Env, {Family::Depla, 6}, {term(1, 1, 1)})},
      {"no terms", spec(EnvelopeKind::Env, kDz, {})},
      {"comb without terms", spec(EnvelopeKind::Comb, kDz, {})},
      {"unknown load-case id", spec(EnvelopeKind::Env, kDz, {term(1, 1, 1), term(3, 1, 1)})},
      {"comb source without definitions", spec(EnvelopeKind::Env, kDz, {term(1, 1, 1, ResultKind::Comb)})},
      {"etat source", spec(EnvelopeKind::Env, kDz, {term(1, 1, 1, ResultKind::Etat)})},
      {"phasage source", spec(EnvelopeKind::Env, kDz, {term(1, 1, 1, ResultKind::Phasage)})},
      {"spectre source", spec(EnvelopeKind::Env, kDz, {term(1, 1, 1, ResultKind::Spectre)})},
      {"historique source", spec(EnvelopeKind::Env, kDz, {term(1, 1, 1, ResultKind::Historique)})},
      {"env source", spec(EnvelopeKind::Env, kDz, {term(1, 1, 1), term(40, 1, 1, ResultKind::Env)})},
      {"non-superposable scaled", spec(EnvelopeKind::Env, kDz, {term(8, 0.5, 1.0)})},
      {"non-superposable in comb", spec(EnvelopeKind::Comb, kDz, {term(8, 1.0, 1.0)})},
  };
  for (const Row& row : rows) EXPECT_FALSE(eval_node_envelope(r, row.def)) << row.what;

  // A non-superposable case enters an env definition at cfmin exactly 1 (cfmax is not read).
  EXPECT_TRUE(eval_node_envelope(r, spec(EnvelopeKind::Env, kDz, {term(8, 1.0, 3.0)})));
}

TEST(NodeEnvelope, NoNodeGivesNoEntriesOnceTheTermsAreAdmissible) {
  const StaticResults r = results_of({make_case(1, {})}, {});
  auto empty = eval_node_envelope(r, spec(EnvelopeKind::Env, kDz, {}, 12));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->entries.empty());
  EXPECT_EQ(empty->id, 12);
  // An env term is only refused when there is a node to evaluate; an unknown case always.
  EXPECT_TRUE(eval_node_envelope(r, spec(EnvelopeKind::Env, kDz, {term(7, 1, 1, ResultKind::Env)})));
  EXPECT_FALSE(eval_node_envelope(r, spec(EnvelopeKind::Env, kDz, {term(7, 1, 1)})));
}

// Effort envelopes --------------------------------------------------------------------------

Vec12 ends(const Vec6& origin, const Vec6& extremity) {
  Vec12 f;
  for (std::size_t k = 0; k < 6; ++k) {
    f[k] = origin[k];
    f[6 + k] = extremity[k];
  }
  return f;
}

Vec6 neg(const Vec6& v) { return times(-1.0, v); }

Vec6 half(const Vec12& v, std::size_t end) {
  Vec6 out;
  for (std::size_t k = 0; k < 6; ++k) out[k] = v[6 * end + k];
  return out;
}

// Two bars; case a and case b swap which one has the larger My at each end.
const Vec6 kA0{1, 2, 3, 4, 50, 6}, kA1{7, 8, 9, 10, -11, 12}, kB0{-1, -2, -3, -4, -5, -6}, kB1{3, 3, 3, 3, 30, 3};

StaticResults bar_cases() {
  return results_of({make_case(1, {}, {bar(11, ends(kA0, kA1)), bar(12, ends(kB0, kB1))}),
                     make_case(2, {}, {bar(11, ends(kB0, kB1)), bar(12, ends(kA0, kA1))})});
}

TEST(EffortEnvelope, EndsAreTensionPositiveAndEnvelopedSeparately) {
  const StaticResults r = bar_cases();
  auto env = eval_effort_envelope(r, spec(EnvelopeKind::Env, kMy, {term(1, 1, 1), term(2, 1, 1)}, 77));
  ASSERT_TRUE(env);
  EXPECT_EQ(env->id, 77);
  EXPECT_EQ(env->privileged, kMy);
  ASSERT_EQ(env->entries.size(), 2u);
  const EffortEnvelopeEntry& e = env->entries[0];
  EXPECT_EQ(e.bar, 11);
  // Origin: internal forces are minus the end forces, My -50 (case 1) and 5 (case 2).
  EXPECT_EQ(half(e.max, 0), neg(kB0));
  EXPECT_EQ(half(e.min, 0), neg(kA0));
  // Extremity: as stored, My -11 (case 1) and 30 (case 2).
  EXPECT_EQ(half(e.max, 1), kB1);
  EXPECT_EQ(half(e.min, 1), kA1);
  EXPECT_EQ(env->entries[1].bar, 12);
  EXPECT_EQ(half(env->entries[1].max, 1), kB1);
}

TEST(EffortEnvelope, CombFactorsGiveTheCornersAtEachEnd) {
  const StaticResults r = bar_cases();
  auto env = eval_effort_envelope(r, spec(EnvelopeKind::Comb, kMy, {term(1, 0.9, 1.35)}));
  ASSERT_TRUE(env);
  const EffortEnvelopeEntry& e = env->entries[0];
  // Origin My of case 1 is -50, extremity -11: both negative, so 0.9 gives the maximum.
  EXPECT_EQ(half(e.max, 0), times(0.9, neg(kA0)));
  EXPECT_EQ(half(e.min, 0), times(1.35, neg(kA0)));
  EXPECT_EQ(half(e.max, 1), times(0.9, kA1));
  EXPECT_EQ(half(e.min, 1), times(1.35, kA1));
  // Bar 12 holds kB: origin My 5 and extremity 30 are positive.
  EXPECT_EQ(half(env->entries[1].max, 0), times(1.35, neg(kB0)));
  EXPECT_EQ(half(env->entries[1].min, 1), times(0.9, kB1));
}

TEST(EffortEnvelope, NestedEnvelopesGiveTheirTwoStatesAsCandidates) {
  const StaticResults r = bar_cases();
  const resultdb::ResultDb db = resultdb::ResultDb::from_static(r);
  const std::vector<EnvelopeSpec> defs = {spec(EnvelopeKind::Env, kMy, {term(1, 1, 1), term(2, 1, 1)}, 1)};

  // 2 × the nested envelope's two states, then case 1 × 3. Bar 11's extremity: My -22, 60, -33.
  auto env = eval_effort_envelope_depth(
      r, spec(EnvelopeKind::Env, kMy, {term(1, 2.0, 0.0, ResultKind::Env), term(1, 3.0, 0.0)}), db, {}, defs, 0);
  ASSERT_TRUE(env);
  const EffortEnvelopeEntry& e = env->entries[0];
  EXPECT_EQ(half(e.max, 1), times(2.0, kB1));        // nested max (case 2) × 2: My 60
  EXPECT_EQ(half(e.min, 1), times(3.0, kA1));        // case 1 × 3: My -33
  EXPECT_EQ(half(e.max, 0), times(2.0, neg(kB0)));   // My 10 against 3 × -50
  EXPECT_EQ(half(e.min, 0), times(3.0, neg(kA0)));   // My -150

  // A nested envelope cannot be factored: a comb definition refuses it.
  EXPECT_FALSE(eval_effort_envelope_depth(r, spec(EnvelopeKind::Comb, kMy, {term(1, 1, 1, ResultKind::Env)}), db, {},
                                          defs, 0));
  // Unknown nested id.
  EXPECT_FALSE(eval_effort_envelope_depth(r, spec(EnvelopeKind::Env, kMy, {term(2, 1, 1, ResultKind::Env)}), db, {},
                                          defs, 0));
}

TEST(EffortEnvelope, CombinationSourcesResolveThroughTheDefinitions) {
  const StaticResults r = bar_cases();
  const resultdb::ResultDb db = resultdb::ResultDb::from_static(r);
  const std::vector<CombinationSpec> combos = {
      CombinationSpec{3, {{ResultRef{ResultKind::Case, 1}, 1.0}, {ResultRef{ResultKind::Case, 2}, 1.0}}, std::nullopt}};
  auto env = eval_effort_envelope_depth(r, spec(EnvelopeKind::Comb, kMy, {term(3, 1.0, 2.0, ResultKind::Comb)}), db,
                                        combos, {}, 0);
  ASSERT_TRUE(env);
  // Bar 11's extremity: case 1 + case 2 = kA1 + kB1, My 19 > 0.
  Vec6 sum;
  for (std::size_t k = 0; k < 6; ++k) sum[k] = kA1[k] + kB1[k];
  EXPECT_EQ(half(env->entries[0].max, 1), times(2.0, sum));
  EXPECT_EQ(half(env->entries[0].min, 1), sum);
}

TEST(EffortEnvelope, RefusedDefinitionsAndDepth) {
  const StaticResults r = bar_cases();
  StaticResults one_bar_short = r;
  one_bar_short.cases.push_back(make_case(3, {}, {bar(11, ends(kA0, kA1))}));
  const resultdb::ResultDb db = resultdb::ResultDb::from_static(r);

  struct Row {
    std::string what;
    EnvelopeSpec def;
  };
  const std::vector<Row> rows = {
      {"no privileged component", spec(EnvelopeKind::Env, {}, {term(1, 1, 1)})},
      {"depla component", spec(EnvelopeKind::Env, kDz, {term(1, 1, 1)})},
      {"reaction component", spec(EnvelopeKind::Env, {Family::Reaction, 0}, {term(1, 1, 1)})},
      {"component above 5", spec(EnvelopeKind::Env, {Family::Effort, 6}, {term(1, 1, 1)})},
      {"no terms", spec(EnvelopeKind::Env, kMy, {})},
      {"unknown load case", spec(EnvelopeKind::Env, kMy, {term(4, 1, 1)})},
      {"env source without definitions", spec(EnvelopeKind::Env, kMy, {term(1, 1, 1, ResultKind::Env)})},
  };
  for (const Row& row : rows) EXPECT_FALSE(eval_effort_envelope(r, row.def)) << row.what;
  // Bar records are read by position: a source without the second bar cannot be evaluated.
  EXPECT_FALSE(eval_effort_envelope(one_bar_short, spec(EnvelopeKind::Env, kMy, {term(1, 1, 1), term(3, 1, 1)})));

  // An envelope that names itself ends at the depth cap; the top level's depth counts too.
  const std::vector<EnvelopeSpec> self = {spec(EnvelopeKind::Env, kMy, {term(1, 1, 1), term(9, 1, 1, ResultKind::Env)}, 9)};
  EXPECT_FALSE(eval_effort_envelope_depth(r, self[0], db, {}, self, 0));
  const EnvelopeSpec plain = spec(EnvelopeKind::Env, kMy, {term(1, 1, 1)});
  EXPECT_TRUE(eval_effort_envelope_depth(r, plain, db, {}, {}, 64));
  EXPECT_FALSE(eval_effort_envelope_depth(r, plain, db, {}, {}, 65));
}

TEST(EffortEnvelope, SharedNestedEnvelopesAreEvaluatedOnce) {
  const StaticResults r = bar_cases();
  const resultdb::ResultDb db = resultdb::ResultDb::from_static(r);
  // Envelope k names envelope k+1 twice, down 60 levels: 2^60 paths to the bottom one.
  std::vector<EnvelopeSpec> defs;
  for (std::int64_t k = 1; k < 60; ++k)
    defs.push_back(spec(EnvelopeKind::Env, kMy, {term(k + 1, 1, 1, ResultKind::Env), term(k + 1, 1, 1, ResultKind::Env)}, k));
  defs.push_back(spec(EnvelopeKind::Env, kMy, {term(1, 1, 1), term(2, 1, 1)}, 60));
  auto env = eval_effort_envelope_depth(r, defs[0], db, {}, defs, 0);
  ASSERT_TRUE(env);
  EXPECT_EQ(half(env->entries[0].max, 1), kB1);
  EXPECT_EQ(half(env->entries[0].min, 1), kA1);
}

TEST(EffortEnvelope, NoBarGivesNoEntriesEvenWithAMissingNestedEnvelope) {
  const StaticResults r = results_of({make_case(1, {})});
  auto env = eval_effort_envelope(r, spec(EnvelopeKind::Env, kMy, {term(5, 1, 1, ResultKind::Env)}));
  ASSERT_TRUE(env);
  EXPECT_TRUE(env->entries.empty());
  auto none = eval_effort_envelope(results_of({}), spec(EnvelopeKind::Comb, kMy, {}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->entries.empty());
}

TEST(TypedEnvelope, ResultDoesNotDependOnTheNumberOfThreads) {
  // Enough points to be split over several workers, with ties and NaNs in the way.
  std::vector<Vec6> d1, d2;
  std::vector<BarForces> b1, b2;
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 3000; ++i) {
    const double x = std::sin(0.37 * i), y = std::cos(0.11 * i);
    d1.push_back({x, y, i % 7 == 0 ? kNaN : x * y, 1, 2, 3});
    d2.push_back({y, x, i % 5 == 0 ? x * y : y, 4, 5, 6});
    b1.push_back(bar(i + 1, ends({x, y, x, y, x, y}, {y, x, y, x, y, i % 3 == 0 ? kNaN : x})));
    b2.push_back(bar(i + 1, ends({y, x, y, x, y, x}, {x, y, x, y, x, y})));
    ids.push_back(i + 1);
  }
  const StaticResults r = results_of({make_case(1, d1, b1), make_case(2, d2, b2)}, ids);
  const EnvelopeSpec node_def = spec(EnvelopeKind::Env, kDz, {term(1, 1, 1), term(2, 0.5, 1)});
  const EnvelopeSpec effort_def = spec(EnvelopeKind::Comb, {Family::Effort, 5}, {term(1, -1, 1), term(2, 0.5, 2)});

  ASSERT_TRUE(eval_node_envelope(r, node_def) && eval_effort_envelope(r, effort_def));
  const auto node_entries = [&] { return eval_node_envelope(r, node_def)->entries; };
  const auto effort_entries = [&] { return eval_effort_envelope(r, effort_def)->entries; };
  ASSERT_EQ(node_entries().size(), 3000u);
  // NaN entries make == false: compare the bits.
  EXPECT_TRUE(brq_testing::same_on_any_thread_count(node_entries, brq_testing::SameBits{}));
  EXPECT_TRUE(brq_testing::same_on_any_thread_count(effort_entries, brq_testing::SameBits{}));
}

}  // namespace
