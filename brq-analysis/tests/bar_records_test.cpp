// The compact bar records of solved cases: combinations, envelopes and changes give the bits of
// the same work on full records.
#include "brq_analysis/results/bar_records.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "brq_analysis/results/static_results.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::BarForces;
using brq_analysis::CaseResult;
using brq_analysis::Combination;
using brq_analysis::StaticResults;

// The grillage with an axial load (E·A carried), a bed with a rotational modulus on two girder
// bars (bed reactions and G·J carried) on top of its span, point and patch loads.
StaticResults solved() {
  Model model = grillage();
  for (Id bar : {4, 17}) model.bars[static_cast<std::size_t>(bar - 1)].soil = SoilProps{2e3, 3e3, 4e3, 50.0};
  model.load_cases[0].loads.push_back(load::BarUniform{7, LoadFrame::Global, F3{3.0, 0.0, -1.0}});
  return brq_analysis::solve_static(model);
}

// The same results with every case's records in the full form.
StaticResults full_form(StaticResults r) {
  for (CaseResult& c : r.cases) c.bar_forces.records();
  return r;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <std::size_t N>
bool same_bits(const std::array<double, N>& a, const std::array<double, N>& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// The same kind of load with the same bits (the load records hold doubles alone).
bool same_bits(const brq_analysis::BarLocalLoad& a, const brq_analysis::BarLocalLoad& b) {
  return a.index() == b.index() && std::visit(
                                       [&](const auto& x) {
                                         const auto& y = std::get<std::decay_t<decltype(x)>>(b);
                                         return std::memcmp(&x, &y, sizeof x) == 0;
                                       },
                                       a);
}

// Every field bit for bit.
std::string difference(const BarForces& a, const BarForces& b) {
  if (a.bar != b.bar) return "bar";
  for (auto [x, y, name] : {std::tuple{a.length, b.length, "length"}, {a.eiy, b.eiy, "eiy"}, {a.eiz, b.eiz, "eiz"},
                            {a.gasy, b.gasy, "gasy"}, {a.gasz, b.gasz, "gasz"}})
    if (!same_bits(x, y)) return name;
  if (!same_bits(a.f_local, b.f_local)) return "f_local";
  if (!same_bits(a.d_local, b.d_local)) return "d_local";
  for (std::size_t axis = 0; axis < 3; ++axis)
    if (!same_bits(a.span_load[axis], b.span_load[axis])) return "span_load";
  if (a.local_loads.size() != b.local_loads.size()) return "local_loads";
  for (std::size_t k = 0; k < a.local_loads.size(); ++k)
    if (!same_bits(a.local_loads[k], b.local_loads[k])) return "local_loads";
  if (a.ea.has_value() != b.ea.has_value() || (a.ea && !same_bits(*a.ea, *b.ea))) return "ea";
  if (a.gj.has_value() != b.gj.has_value() || (a.gj && !same_bits(*a.gj, *b.gj))) return "gj";
  return {};
}

void expect_same_bits(const CaseResult& got, const CaseResult& want, const std::string& what) {
  ASSERT_EQ(got.u_full.size(), want.u_full.size()) << what;
  for (std::size_t k = 0; k < got.u_full.size(); ++k) ASSERT_TRUE(same_bits(got.u_full[k], want.u_full[k])) << what;
  ASSERT_EQ(got.bar_forces.size(), want.bar_forces.size()) << what;
  for (std::size_t b = 0; b < got.bar_forces.size(); ++b)
    ASSERT_EQ(difference(got.bar_forces[b], want.bar_forces[b]), "") << what << ", bar position " << b;
}

TEST(CompactBarRecords, SolvedCasesShareOneTableAndKeepLoadsOfLoadedBarsAlone) {
  const StaticResults r = solved();
  ASSERT_GE(r.cases.size(), 2u);
  for (const CaseResult& c : r.cases) {
    ASSERT_TRUE(c.bar_forces.compact());
    EXPECT_EQ(c.bar_forces.table(), r.cases.front().bar_forces.table());
    EXPECT_LT(c.bar_forces.loading().size(), c.bar_forces.size());
  }
  const BarForces bed = r.cases[0].bar_forces[3];
  EXPECT_FALSE(bed.local_loads.empty());
  EXPECT_TRUE(bed.gj.has_value());
  EXPECT_TRUE(r.cases[0].bar_forces[6].ea.has_value());
}

// Term order, repeated and zero terms, sums that cancel, no term, a combination of a combination
// and a non-finite coefficient (the full records' way): the bits of the full records' sums.
TEST(CompactBarRecords, CombinationsGiveTheBitsOfFullRecords) {
  const StaticResults compact = solved();
  const StaticResults full = full_form(compact);
  const struct {
    const char* name;
    Combination terms;
    bool stays_compact;
  } cases[] = {
      {"one case", {{0, 1.0}}, true},
      {"three terms, one repeated with zero", {{0, 1.5}, {3, -0.7}, {5, 2.25}, {0, 0.0}}, true},
      {"a term and its opposite", {{1, -1.0}, {1, 1.0}}, true},
      {"no term", {}, true},
      {"an infinite coefficient", {{2, 1.0}, {4, std::numeric_limits<double>::infinity()}}, false},
  };
  for (const auto& c : cases) {
    const auto got = compact.combine_cases(c.terms);
    const auto want = full.combine_cases(c.terms);
    ASSERT_TRUE(got && want) << c.name;
    EXPECT_EQ(got->bar_forces.compact(), c.stays_compact) << c.name;
    expect_same_bits(*got, *want, c.name);
    if (c.terms.empty()) continue;  // no vectors: nothing to combine further

    const auto nested = brq_analysis::combine_caseresults({{*got, 0.5}, {compact.cases[7], -2.0}});
    const auto nested_full = brq_analysis::combine_caseresults({{*want, 0.5}, {full.cases[7], -2.0}});
    ASSERT_TRUE(nested && nested_full) << c.name;
    expect_same_bits(*nested, *nested_full, std::string("nested ") + c.name);
  }
}

TEST(CompactBarRecords, EnvelopesGiveTheBitsOfFullRecords) {
  const StaticResults compact = solved();
  const StaticResults full = full_form(compact);
  const std::vector<Combination> combos = {{{0, 1.0}, {1, 1.3}}, {{2, -1.0}}, {{3, 0.5}, {4, 0.5}, {0, 1.0}}};
  const auto got = compact.envelope(combos);
  const auto want = full.envelope(combos);
  ASSERT_TRUE(got && want);
  for (std::size_t k = 0; k < 2; ++k) expect_same_bits(got->cases[k], want->cases[k], k == 0 ? "min" : "max");
}

TEST(CompactBarRecords, ChangesKeepEveryOtherValue) {
  const StaticResults r = solved();
  const CaseResult& solved_case = r.cases[2];

  CaseResult edited = solved_case;
  edited.bar_forces.edit_f_local(5)[0] = 42.0;
  EXPECT_TRUE(edited.bar_forces.compact());
  BarForces want = solved_case.bar_forces[5];
  want.f_local[0] = 42.0;
  EXPECT_EQ(difference(edited.bar_forces[5], want), "");

  CaseResult changed = solved_case;
  changed.bar_forces[5].f_local[0] = 42.0;  // a changing access: full records from here on
  EXPECT_FALSE(changed.bar_forces.compact());
  for (std::size_t b = 0; b < solved_case.bar_forces.size(); ++b)
    EXPECT_EQ(difference(std::as_const(changed.bar_forces)[b], b == 5 ? want : solved_case.bar_forces[b]), "") << b;
}

TEST(CompactBarRecords, LookupsAssembleTheRecord) {
  const StaticResults r = solved();
  const BarForces want = r.cases[1].bar_forces[3];
  const brq_analysis::FoundBar found = r.bar_record(1, want.bar);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(difference(*found, want), "");
  EXPECT_EQ(r.first_bar_records(1).at(want.bar), found);
  EXPECT_EQ(r.first_bar_positions(1).at(want.bar), 3u);
  EXPECT_EQ(r.bar_record(1, 999), nullptr);
}

}  // namespace
