/*
 * Tests study(), which turns each load case of a StaticResults into one row list holding the rows
 * of every study section in section order. Each row gives the bar's forces and local displacements
 * at a relative abscissa xi. The helpers build bar records with seeded end forces, wrap them in
 * cases, and wrap the cases in results over an empty model. The tests then check each row against
 * BarForces::forces_at and local_disp_at at the same xi, and check what empty, missing and refused
 * input gives.
 */
#include "brq_analysis/results/study_sections.hpp"

#include "brq_analysis/results/static_results.hpp"

#include "brq_model/model.hpp"
#include "brq_model/model_error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace brq_analysis;
using brq_model::SectionAbscissa;
using brq_model::StudySection;

BarForces bar(std::int64_t id, double length, double seed) {
  BarForces b;
  b.bar = id;
  b.length = length;
  b.eiy = 1e4;
  b.eiz = 2e4;
  for (std::size_t i = 0; i < 12; ++i) {
    // Alternating signs and growing sizes make all 12 end-force components distinct, so a row read
    // from the wrong component or bar cannot match. For example, seed 2 gives f_local[0] = 2 and
    // f_local[1] = -4.
    b.f_local[i] = seed * (i + 1.0) * (i % 2 ? -1.0 : 1.0);
    b.d_local[i] = seed * 1e-3 * (12.0 - i);
  }
  b.span_load[2] = {1.0, 0.5 * seed, 0.25};
  return b;
}

StaticResults results_of(std::vector<CaseResult> cases) {
  return StaticResults::from_snapshots(brq_model::Model{}, std::move(cases));
}

CaseResult case_with(std::vector<BarForces> bars) {
  CaseResult c;
  c.bar_forces = std::move(bars);
  return c;
}

StudySection section(std::int64_t bar_id, SectionAbscissa::Rel rel, std::optional<std::string> name = std::nullopt) {
  return StudySection{bar_id, std::move(name), SectionAbscissa{std::move(rel)}};
}

TEST(Study, EveryCaseGetsTheRowsOfEverySectionInOrder) {
  const StaticResults r = results_of({case_with({bar(5, 4.0, 1.0), bar(6, 2.0, 2.0)}),
                                      case_with({bar(5, 4.0, -3.0), bar(6, 2.0, 0.5)})});
  const std::vector<StudySection> sections = {
      StudySection{6, "mid", SectionAbscissa{SectionAbscissa::Divisions{2}}},
      section(99, {{0.5}}),  // not a bar: no rows, no error
      section(5, {{0.75, 0.25}}),
  };
  const auto rows = study(r, sections);
  ASSERT_EQ(rows.size(), 2u);
  for (std::size_t c = 0; c < 2; ++c) {
    ASSERT_EQ(rows[c].size(), 5u);
    // Divisions{2} on bar 6 gives xi 0, 0.5 and 1. Bar 99 gives nothing. The relative list {0.75,
    // 0.25} on bar 5 comes out as 0.25 then 0.75, so relative abscissae are expected in ascending
    // order, not in the order given.
    const double xi[] = {0.0, 0.5, 1.0, 0.25, 0.75};
    for (std::size_t k = 0; k < 5; ++k) {
      const StudySectionForces& row = rows[c][k];
      // Rows 0 to 2 belong to bar 6, the second record of each case, and rows 3 and 4 belong to
      // bar 5, the first record.
      const BarForces& b = r.cases[c].bar_forces[k < 3 ? 1 : 0];
      EXPECT_EQ(row.bar_id, b.bar);
      EXPECT_EQ(row.name, k < 3 ? std::optional<std::string>("mid") : std::nullopt);
      EXPECT_EQ(row.xi, xi[k]);
      // The absolute abscissa is xi times the bar length, e.g. 0.5 × 2.0 = 1.0 at the middle of
      // bar 6.
      EXPECT_EQ(row.s_abs, xi[k] * b.length);
      EXPECT_EQ(row.forces, b.forces_at(xi[k]));
      EXPECT_EQ(row.disp_local, b.local_disp_at(xi[k]));
    }
  }
  // The end rows are the end forces, tension-positive.
  EXPECT_EQ(rows[0][0].forces[0], -r.cases[0].bar_forces[1].f_local[0]);
  // At xi = 0 the axial row is minus f_local[0]. At xi = 1 component 5 equals f_local[11]
  // unchanged.
  EXPECT_EQ(rows[0][2].forces[5], r.cases[0].bar_forces[1].f_local[11]);
}

TEST(Study, EmptyInputsAndBarsMissingFromALaterCase) {
  // With no cases there are no row lists at all, even when sections are asked for.
  EXPECT_TRUE(study(results_of({}), {section(1, {{0.5}})}).empty());

  const StaticResults no_sections = results_of({case_with({bar(1, 1.0, 1.0)}), case_with({bar(1, 1.0, 1.0)})});
  const auto rows = study(no_sections, {});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].empty() && rows[1].empty());

  // The bar map comes from the first case; a case that lacks the record gives no rows for it.
  const StaticResults ragged = results_of({case_with({bar(1, 1.0, 1.0), bar(2, 1.0, 1.0)}), case_with({bar(1, 1.0, 1.0)})});
  const auto ragged_rows = study(ragged, {section(2, {{0.5}})});
  ASSERT_EQ(ragged_rows.size(), 2u);
  EXPECT_EQ(ragged_rows[0].size(), 1u);
  EXPECT_TRUE(ragged_rows[1].empty());
}

TEST(Study, RefusedAbscissaIsReported) {
  const StaticResults r = results_of({case_with({bar(1, 1.0, 1.0)})});
  // A NaN relative abscissa is refused with a ModelError, not skipped like an unknown bar.
  EXPECT_THROW(study(r, {section(1, {{std::numeric_limits<double>::quiet_NaN()}})}), brq_model::ModelError);
}

}  // namespace
