// Combinations of finite cases with finite coefficients near and past the largest double: every
// summed value, in the full and the compact bar records, is either refused by name or summed right.
#include "brq_analysis/results/combination_overflow.hpp"

#include "brq_analysis/envelope/typed_envelope.hpp"
#include "brq_analysis/results/resultdb.hpp"
#include "brq_analysis/results/static_results.hpp"

#include "brq_model/model.hpp"
#include "error_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace brq_analysis;

// Each product of this value with a coefficient is tested against the largest double, about
// 1.797e308: times 1.79e8 it fits, while times 1.8e8 or 1e10 it does not.
constexpr double kBig = 1e300;
constexpr double kClose = 0.99e300;  // kBig − kClose = 1e298: times 1e10, 1e308 fits

// Small distinct values everywhere, and a point load and a dislocation on bar 7.
CaseResult small_case(std::int64_t id, double seed) {
  // Builds a case whose every value is distinct and far below the limit, so any value that fails
  // to sum right stands out.
  CaseResult c;
  c.case_id = id;
  for (std::size_t i = 0; i < 12; ++i) {
    // For seed 1 and i = 3 this gives 0.04, and for seed 2 it gives 0.08; the non-finite test adds
    // up exactly these two values.
    c.u_full.push_back(seed * 0.01 * (i + 1));
    c.reactions.push_back(-seed * (i + 3));
  }
  // Bar 7 comes first, so it is bar_forces[0], the bar every place reads. Bar 3 is bar_forces[1],
  // which no place touches.
  for (const std::int64_t bar : {7, 3}) {
    BarForces b;
    b.bar = bar;
    b.length = 2.0;
    for (std::size_t i = 0; i < 12; ++i) {
      // Adding the bar id keeps the two bars' end forces distinct for the same seed.
      b.f_local[i] = seed * (i + 1) + bar;
      b.d_local[i] = seed * 1e-3 * (12.0 - i);
    }
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t k = 0; k < 3; ++k) b.span_load[a][k] = seed * (a + 1) - k;
    // Only bar 7 carries the point load and the dislocation, so the std::get reads in places()
    // always find them at index 0.
    if (bar == 7) {
      b.local_loads = {BarPointLoad{0.25, {seed, 2.0 * seed, -seed}}};
      b.imposed = {BarDislocation{0.5, {seed, 0.0, 0.0, 0.0, 0.0, -seed}}};
    }
    c.bar_forces.push_back(b);
  }
  return c;
}

// The same cases with their bar records in the compact form, on one shared table.
std::vector<CaseResult> compact(std::vector<CaseResult> cases) {
  // The table rows come from the first case only, so the input needs at least one case, and each
  // case must list the same bars in the same order.
  auto table = std::make_shared<BarTable>();
  for (const BarForces& b : cases.front().bar_forces)
    table->push_back({b.bar, b.length, b.eiy, b.eiz, b.gasy, b.gasz, b.varying});
  for (CaseResult& c : cases) {
    std::vector<BarEnds> ends;
    std::vector<BarLoading> loading;
    // p is the bar's row in the shared table, and each loading record refers back to its row
    // through it.
    for (std::size_t p = 0; p < c.bar_forces.size(); ++p) {
      // A copy, because c.bar_forces is replaced by the compact records once the loop ends.
      const BarForces b = c.bar_forces[p];
      ends.push_back({b.f_local, b.d_local});
      loading.push_back({p, b.span_load, b.local_loads, b.ea, b.gj, b.imposed});
    }
    c.bar_forces = BarRecords(table, std::move(ends), std::move(loading));
  }
  return cases;
}

// A place of a case result, one value of each summed member, and how a refusal names it.
struct Place {
  // The start of the refusal text; passes() appends the rest of the sentence.
  const char* named;
  // Returns a writable reference either into a bar copy or into the case itself, so the same place
  // can seed a source case.
  std::function<double&(BarForces&, CaseResult&)> at;
  // Reads the place from a summed result; bar places always read bar_forces[0], which is bar 7.
  std::function<double(const CaseResult&)> read;
};

const std::vector<Place>& places() {
  // Built once and returned by reference. The index of each lambda follows six components per
  // node, for example u_full[8] is component 2 of the second node and f_local[8] is component 2 at
  // the extremity.
  static const std::vector<Place> all = {
      {"the displacement dz of node 20 passes", [](BarForces&, CaseResult& c) -> double& { return c.u_full[8]; },
       [](const CaseResult& c) { return c.u_full[8]; }},
      {"the reaction mx at node 10 passes", [](BarForces&, CaseResult& c) -> double& { return c.reactions[3]; },
       [](const CaseResult& c) { return c.reactions[3]; }},
      {"the end force fz at the extremity of bar 7 passes", [](BarForces& b, CaseResult&) -> double& { return b.f_local[8]; },
       [](const CaseResult& c) { return c.bar_forces[0].f_local[8]; }},
      {"the end displacement ry at the origin of bar 7 passes",
       [](BarForces& b, CaseResult&) -> double& { return b.d_local[4]; },
       [](const CaseResult& c) { return c.bar_forces[0].d_local[4]; }},
      {"the span loads of bar 7 pass", [](BarForces& b, CaseResult&) -> double& { return b.span_load[1][2]; },
       [](const CaseResult& c) { return c.bar_forces[0].span_load[1][2]; }},
      {"the loads between the ends of bar 7 pass",
       [](BarForces& b, CaseResult&) -> double& { return std::get<BarPointLoad>(b.local_loads[0]).force[1]; },
       [](const CaseResult& c) { return std::get<BarPointLoad>(c.bar_forces[0].local_loads[0]).force[1]; }},
      {"the imposed deformations of bar 7 pass",
       [](BarForces& b, CaseResult&) -> double& { return std::get<BarDislocation>(b.imposed[0]).jump[5]; },
       [](const CaseResult& c) { return std::get<BarDislocation>(c.bar_forces[0].imposed[0]).jump[5]; }},
  };
  return all;
}

// Case 0 holds kBig at the place, case 1 kClose there, case 2 nothing large.
StaticResults big_at(const Place& place, bool compact_records) {
  std::vector<CaseResult> cases = {small_case(1, 1.0), small_case(2, -2.0), small_case(3, 0.5)};
  // Only cases 0 and 1 are raised. Case 2 stays small, so it can appear in a combination without
  // pushing a sum past the limit.
  for (std::size_t c = 0; c < 2; ++c) {
    // The bar is copied out and written back so that at() can take a bar and a case as separate
    // references. A case-level place leaves the copy unchanged.
    BarForces bar = cases[c].bar_forces[0];
    place.at(bar, cases[c]) = c == 0 ? kBig : kClose;
    cases[c].bar_forces[0] = bar;
  }
  brq_model::Model m;
  // The node ids 10 and 20 are what refusals print. They are listed in the order of the six-value
  // blocks of u_full and reactions.
  m.nodes = {{10, {}}, {20, {1, 0, 0}}};
  return StaticResults::from_snapshots(m, compact_records ? compact(std::move(cases)) : std::move(cases));
}

std::string passes(const Place& place) { return std::string(place.named) + " the largest finite number"; }

// Gives the text of the CombinationOverflow that the call raises, so the expectations compare
// whole messages.
std::string refusal(const std::function<void()>& call) { return test_support::error_text<CombinationOverflow>(call); }

TEST(CombinationOverflow, EverySummedValuePastTheLimitIsNamed) {
  for (const bool compact_records : {false, true})
    for (const Place& place : places()) {
      SCOPED_TRACE(testing::Message() << place.named << (compact_records ? ", compact" : ", full"));
      const StaticResults r = big_at(place, compact_records);
      const std::string named = passes(place);
      // Traced with kBig: 1e10·1e300 = 1e310, and −1.8e8·1e300 = −1.8e308, which lies past
      // −1.797e308. Two terms of 1e308 sum to 2e308. In the last row the first two products cancel
      // to 1e308, and adding 1e308 again passes the limit.
      const Combination past[] = {
          {{0, 1e10}},                       // one product
          {{2, 1.0}, {0, -1.8e8}},           // one product, negative, after a small term
          {{0, 1e8}, {0, 1e8}},              // a sum of two that each fit
          {{0, 1e10}, {1, -1e10}, {0, 1e8}},  // products past the limit, and the sum too
      };
      for (const Combination& terms : past) {
        EXPECT_EQ(refusal([&] { r.combination(terms); }), named);
        // The combination {2, 1.0} fits, so the refusal names the second combination of the
        // envelope, numbered 1.
        EXPECT_EQ(refusal([&] { r.envelope({{{2, 1.0}}, terms}); }), "combination 1: " + named);
      }
    }
}

TEST(CombinationOverflow, SumsThatFitAreRightAndLeaveEveryOtherValueAsSummed) {
  for (const bool compact_records : {false, true})
    for (const Place& place : places()) {
      SCOPED_TRACE(testing::Message() << place.named << (compact_records ? ", compact" : ", full"));
      const StaticResults r = big_at(place, compact_records);
      struct Row {
        Combination terms;
        double value;  // at the place
      };
      // Traced: 1e310 − 0.99e310 = 1e308. Then 0.9e308 + 0.9e308 = 1.8e308 passes the limit, and
      // subtracting 1.485e308 brings it back to 0.315e308. The last row gives −1e310 + small terms
      // + 0.99e310 = −1e308.
      const Row rows[] = {
          {{{0, 1e10}, {1, -1e10}}, 1e10 * (kBig - kClose)},  // products past the limit
          {{{0, 0.9e8}, {0, 0.9e8}, {1, -1.5e8}}, 1.8e8 * kBig - 1.5e8 * kClose},  // a partial sum past it
          {{{0, 1.79e8}}, 1.79e8 * kBig},                                       // right below it
          {{{0, -1e10}, {2, 3.0}, {1, 1e10}}, -1e10 * (kBig - kClose)},
      };
      for (const Row& row : rows) {
        const std::optional<StaticResults> got = r.combination(row.terms);
        ASSERT_TRUE(got);
        const CaseResult& sum = got->cases[0];
        // The tolerance is relative, because the expected values are near 1e308, where an absolute
        // tolerance means nothing.
        EXPECT_NEAR(place.read(sum), row.value, 1e-12 * std::fabs(row.value));
        // Every value no place touches is the plain sum, bit for bit, in term order.
        for (std::size_t i = 0; i < 12; ++i) {
          // The sum is rebuilt from 0.0 in term order, so EXPECT_EQ can demand the same bits as
          // the combination's own sum.
          double u = 0.0, reaction = 0.0, f = 0.0, d = 0.0;
          for (const CombinationTerm& t : row.terms) {
            const CaseResult& c = r.cases[t.case_index];
            u += t.coefficient * c.u_full[i];
            reaction += t.coefficient * c.reactions[i];
            f += t.coefficient * c.bar_forces[1].f_local[i];
            d += t.coefficient * c.bar_forces[1].d_local[i];
          }
          // Index 8 of u_full and index 3 of reactions may hold a place's large value, so they are
          // left to the place check above.
          if (i != 8) {
            EXPECT_EQ(sum.u_full[i], u) << i;
          }
          if (i != 3) {
            EXPECT_EQ(sum.reactions[i], reaction) << i;
          }
          // Bar 3 never holds a large value, so all twelve of its values are checked in every
          // case.
          EXPECT_EQ(sum.bar_forces[1].f_local[i], f) << i;
          EXPECT_EQ(sum.bar_forces[1].d_local[i], d) << i;
        }
      }
    }
}

TEST(CombinationOverflow, AValueThatIsNotFiniteInASourceStaysAsItIs) {
  std::vector<CaseResult> cases = {small_case(1, 1.0), small_case(2, 2.0)};
  // A NaN or an infinity already in a source case is carried through the sum and is not refused as
  // an overflow.
  cases[0].u_full[2] = std::numeric_limits<double>::quiet_NaN();
  cases[1].reactions[5] = std::numeric_limits<double>::infinity();
  brq_model::Model m;
  m.nodes = {{10, {}}, {20, {1, 0, 0}}};
  const StaticResults r = StaticResults::from_snapshots(m, std::move(cases));
  const std::optional<StaticResults> got = r.combination({{0, 1.0}, {1, -2.0}});
  ASSERT_TRUE(got);
  EXPECT_TRUE(std::isnan(got->cases[0].u_full[2]));
  // The infinity times −2.0 becomes −infinity.
  EXPECT_EQ(got->cases[0].reactions[5], -std::numeric_limits<double>::infinity());
  // Worked example: 1.0·0.04 − 2.0·0.08, summed in the same order.
  EXPECT_EQ(got->cases[0].u_full[3], 0.04 - 2.0 * 0.08);
}

TEST(CombinationOverflow, CombinationDefinitionsAreNamedByTheirIds) {
  // This place is the reaction mx at node 10.
  const Place& reaction = places()[1];
  const StaticResults r = big_at(reaction, false);
  const resultdb::ResultDb db = resultdb::ResultDb::from_static(r);
  const auto term = [](ResultKind kind, std::int64_t id, double c) { return CombinationSpec::Term{{kind, id}, c}; };
  // Case 1 is the case holding kBig. Combination 8 sums 7 twice, giving 2e308, and 9 only wraps 8.
  // Combination 10 cancels to 1e308.
  const std::vector<CombinationSpec> defs = {
      {7, {term(ResultKind::Case, 1, 1e8)}, std::nullopt},                                   // 1e308: fits
      {8, {term(ResultKind::Comb, 7, 1.0), term(ResultKind::Comb, 7, 1.0)}, std::nullopt},  // 2e308
      {9, {term(ResultKind::Comb, 8, 1.0)}, std::nullopt},
      {10, {term(ResultKind::Case, 1, 1e10), term(ResultKind::Case, 2, -1e10)}, std::nullopt},
  };
  const std::string named = "the reaction mx at node 10 passes the largest finite number";
  // The refusal names the combination whose own sum passes the limit, not the one that was asked
  // for.
  EXPECT_EQ(refusal([&] { db.resolve_depth(ResultKind::Comb, 8, defs, 0); }), "combination 8: " + named);
  // The innermost combination that passes the limit is named, once.
  EXPECT_EQ(refusal([&] { db.resolve_depth(ResultKind::Comb, 9, defs, 0); }), "combination 8: " + named);
  const auto fits = db.resolve_depth(ResultKind::Comb, 10, defs, 0);
  ASSERT_TRUE(fits);
  EXPECT_NEAR(fits->get().reactions[3], 1e10 * (kBig - kClose), 1e-12 * 1e308);

  // Without node ids, a node is known by its position.
  const CaseResult& big = r.cases[0];
  // Given only case results and no model, the node is named by its index among the nodes.
  EXPECT_EQ(refusal([&] { combine_caseresults({{big, 1e10}}); }),
            "the reaction mx at the node at position 0 passes the largest finite number");
}

TEST(CombinationOverflow, TypedEnvelopesNameTheEnvelopeAndThePoint) {
  // This place is the end force fz at the extremity of bar 7.
  const Place& end_force = places()[2];
  const StaticResults r = big_at(end_force, false);
  const resultdb::ResultDb db = resultdb::ResultDb::from_static(r);
  const auto term = [](ResultKind kind, std::int64_t id, double cfmin, double cfmax) {
    return EnvelopeSpec::Term{{kind, id}, cfmin, cfmax};
  };
  // The privileged quantity is component 2 of the Effort family, which the messages call Tz.
  const Privileged tz{Privileged::Family::Effort, 2};
  const auto spec = [&](std::int64_t id, EnvelopeKind kind, std::vector<EnvelopeSpec::Term> terms) {
    return EnvelopeSpec{id, kind, std::move(terms), tz, std::nullopt};
  };
  // End force fz at the extremity is the extremity's Tz.
  const std::string at = " at the extremity of bar 7 passes the largest finite number";
  // Envelope 9 scales kBig by 1e10 and fails on its own. Envelope 11 gives 1e308 and fits, but
  // outer envelope 21 doubles it.
  const std::vector<EnvelopeSpec> nested = {spec(9, EnvelopeKind::Env, {term(ResultKind::Case, 1, 1e10, 1e10)}),
                                            spec(11, EnvelopeKind::Env, {term(ResultKind::Case, 1, 1e8, 1e8)})};
  struct Row {
    EnvelopeSpec outer;
    std::string message;
  };
  // Row 20 fails inside envelope 9, so the inner id is prefixed. Row 21 fails in its own scaling,
  // so no envelope is prefixed. In row 22, cfmax 1e10 on case 1 pushes the maximising sum past the
  // limit.
  const Row rows[] = {
      {spec(20, EnvelopeKind::Env, {term(ResultKind::Env, 9, 1.0, 1.0)}), "envelope 9: the Tz of term 0 scaled by its cfmin" + at},
      {spec(21, EnvelopeKind::Env, {term(ResultKind::Env, 11, 2.0, 2.0)}), "the Tz of term 0 scaled by its cfmin" + at},
      {spec(22, EnvelopeKind::Comb, {term(ResultKind::Case, 1, 1.0, 1e10), term(ResultKind::Case, 3, 1.0, 1.0)}),
       "the Tz of the sum of the terms that maximises Tz" + at},
  };
  for (const Row& row : rows)
    EXPECT_EQ(refusal([&] { eval_effort_envelope_depth(r, row.outer, db, {}, nested, 0); }), row.message) << row.outer.id;

  // Products of ±1e310 cancel to 1e308, which fits.
  const auto fits = eval_effort_envelope_depth(
      r, spec(23, EnvelopeKind::Comb, {term(ResultKind::Case, 1, 1e10, 1e10), term(ResultKind::Case, 2, -1e10, -1e10)}),
      db, {}, nested, 0);
  ASSERT_TRUE(fits);
  // The magnitude is compared, so the check holds whichever sign the envelope gives the extremity
  // Tz.
  EXPECT_NEAR(std::fabs(fits->entries[0].max[8]), 1e10 * (kBig - kClose), 1e-12 * 1e308);
}

}  // namespace
