#include "brq_model/hereditary/date_grids.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using namespace brq_model::hereditary;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Dates = std::vector<double>;

TEST(DateGrids, AgingStepsDoubleEveryFourSteps) {
  EXPECT_EQ(aging_dates(0, 10, 1), (Dates{1, 2, 3, 4, 6, 8, 10}));
  EXPECT_EQ(aging_dates(5, 5, 1), Dates{});
  EXPECT_EQ(aging_dates(3, 4, 5), (Dates{4}));
  const Dates long_run = aging_dates(0, 1e6, 0.5);
  EXPECT_EQ(long_run.back(), 1e6);
  for (std::size_t i = 1; i < long_run.size(); ++i) ASSERT_GT(long_run[i], long_run[i - 1]);
}

TEST(DateGrids, ConstructionStepsAreEven) {
  EXPECT_EQ(construction_dates(0, 3), (Dates{3}));
  EXPECT_EQ(construction_dates(0, 4), (Dates{4}));
  EXPECT_EQ(construction_dates(2, 2), Dates{});
  EXPECT_EQ(construction_dates(0, 20), (Dates{20.0 / 3.0, 40.0 / 3.0, 20}));
  EXPECT_EQ(construction_dates(10, 18), (Dates{18}));     // one step of 8 days
  EXPECT_EQ(construction_dates(10, 14.5), (Dates{14.5})); // one step of 4.5 days
  const Dates d = construction_dates(28, 1028);
  EXPECT_EQ(d.size(), 125u);
  EXPECT_EQ(d.back(), 1028);
}

TEST(DateGrids, RefusalsNameTheirInput) {
  struct Case {
    Dates (*call)();
    HereditaryError::Kind kind;
    const char* message;
  };
  const Case cases[] = {
      {[] { return aging_dates(10, 5, 1); }, HereditaryError::Kind::BackwardSpan,
       "date generator span goes backward: end 5 < start 10 (days)"},
      {[] { return construction_dates(10, 5.5); }, HereditaryError::Kind::BackwardSpan,
       "date generator span goes backward: end 5.5 < start 10 (days)"},
      {[] { return aging_dates(0, 10, 0); }, HereditaryError::Kind::NonPositive,
       "aging seed increment d0 must be strictly positive, got 0"},
      {[] { return aging_dates(0, 10, kNaN); }, HereditaryError::Kind::NonPositive,
       "aging seed increment d0 must be strictly positive, got NaN"},
      {[] { return aging_dates(0, 1e12, 1e-6); }, HereditaryError::Kind::NonPositive,
       "aging seed increment d0 (span/d0 ratio overflows the generator) must be strictly positive, got 0.000001"},
      // Spans that would hang or exhaust memory are refused.
      {[] { return construction_dates(0, 1e9); }, HereditaryError::Kind::TooManyDates,
       "construction date span of 1000000000 days needs 125000000 dates, more than the generator cap of 100000"},
      {[] { return construction_dates(0, 800008.5); }, HereditaryError::Kind::TooManyDates,
       "construction date span of 800008.5 days needs 100002 dates, more than the generator cap of 100000"},
      {[] { return construction_dates(kNaN, 10); }, HereditaryError::Kind::NonFinite,
       "date generator start must be finite, got NaN"},
      {[] { return construction_dates(0, kInf); }, HereditaryError::Kind::NonFinite,
       "date generator end must be finite, got inf"},
      {[] { return aging_dates(-kInf, 0, 1); }, HereditaryError::Kind::NonFinite,
       "date generator start must be finite, got -inf"},
  };
  for (const Case& c : cases) {
    try {
      (void)c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const HereditaryError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.message;
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(construction_dates(0, 800000).size(), 100000u);  // exactly at the cap
}

}  // namespace
