// Calculation-note rows of the seismic checks and the texts of their errors.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/seismic/seismic_check.hpp"

namespace {

using namespace brq_analysis::seismic_check;
using brq_analysis::output::ReportRow;
using brq_analysis::output::Verdict;

// The demand row carries no reference or verdict and a zero margin; only the capacity row is
// judged.
TEST(SeismicCheckRows, DuctilityDemandThenCapacity) {
  // Demand 5.0 against capacity 4.0 gives the margin 1 − 5/4 = −0.25, which the capacity row
  // reports together with a Fail verdict.
  const DuctilityCheck check{2.5, 17, 0.5, 5.0, 4.0, 1.0 - 5.0 / 4.0, true};
  const std::vector<ReportRow> rows = ductility_check_rows(check, "pier P3");
  ASSERT_EQ(rows.size(), 2u);
  // The entity name is folded into the demand row's note, along with the peak magnitude 2.5 and
  // its step 17.
  EXPECT_EQ(rows[0], (ReportRow{"mu (ductility demand)", 5.0, "", "pier P3, peak |delta| = 2.5 @ step 17",
                                std::nullopt, std::nullopt, 0.0}));
  EXPECT_EQ(rows[1], (ReportRow{"mu_a (capacity)", 4.0, "", "pier P3", jra_note(), Verdict::Fail, -0.25}));
  // An empty entity is passed through as it is rather than replaced by a default label.
  EXPECT_EQ(ductility_check_rows(check, "")[1].entity, "");
}

TEST(SeismicCheckRows, ResidualDemandThenAllowable) {
  // The residual is negative, yet the allowable row still shows Pass with a margin of 0.5, so the
  // demand row keeps the signed value.
  const ResidualCheck check{-0.01, 0.02, 0.5, false};
  const std::vector<ReportRow> rows = residual_check_rows(check, "pier P3", "m");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (ReportRow{"delta_R (residual displacement)", -0.01, "m", "pier P3", std::nullopt, std::nullopt,
                                0.0}));
  EXPECT_EQ(rows[1], (ReportRow{"delta_Ra (allowable)", 0.02, "m", "pier P3", jra_note(), Verdict::Pass, 0.5}));
  // With an empty unit and an empty entity, both rows carry the empty strings unchanged.
  const std::vector<ReportRow> bare = residual_check_rows(check, "", "");
  EXPECT_EQ(bare[0].unit, "");
  EXPECT_EQ(bare[1].entity, "");
}

TEST(SeismicCheckErrors, ExactTexts) {
  // Each factory formats its numbers in the message: −0.5 and 0 are printed plainly, the ratio
  // 0.12345 is cut to 0.123, and NaN is written as the word NaN.
  const std::vector<std::pair<SeismicCheckError, std::string>> cases{
      {SeismicCheckError::empty_history("displacement"),
       "seismic check: empty displacement history - not a time-history result (a per-step check needs at least one "
       "response step)"},
      {SeismicCheckError::non_positive_yield("displacement", -0.5),
       "seismic check: displacement yield datum must be > 0 (got -0.5); mu = response/yield is undefined for a "
       "non-positive yield"},
      {SeismicCheckError::capacity_not_supplied("mu_a", 0.0),
       "seismic check: capacity 'mu_a' must be a finite positive value (got 0) - the JRA Part V capacity primary "
       "datum is not held (docs/24 s7.4); supply it explicitly (the D-7 no-default rule)"},
      {SeismicCheckError::non_finite_sample("velocity", 12),
       "seismic check: non-finite velocity sample at step 12 - a poisoned response cannot be checked"},
      {SeismicCheckError::not_settled(0.12345, 0.05),
       "seismic check: residual displacement not settled - final speed is 0.123 of the peak (> tol 0.05); the "
       "history was truncated mid-oscillation, so the final offset is not the permanent residual (extend the "
       "history or relax tol)"},
      // A ratio without a value is written as every other message writes it.
      {SeismicCheckError::not_settled(std::numeric_limits<double>::quiet_NaN(), 0.05),
       "seismic check: residual displacement not settled - final speed is NaN of the peak (> tol 0.05); the "
       "history was truncated mid-oscillation, so the final offset is not the permanent residual (extend the "
       "history or relax tol)"},
      {SeismicCheckError::length_mismatch(10, 9),
       "seismic check: displacement history (10) and velocity history (9) differ in length - they must be the "
       "paired output of one time integration"},
  };
  // what() must reproduce each message exactly, punctuation included.
  for (const auto& [error, text] : cases) EXPECT_EQ(std::string(error.what()), text);
  // The not_settled factory also tags the error with its own kind, so callers can tell the case
  // apart without parsing the text.
  EXPECT_EQ(cases[4].first.kind(), SeismicCheckError::Kind::NotSettled);
}

}  // namespace
