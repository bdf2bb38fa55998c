// LM71 as a pattern and on an influence line, the HSLM-A trains and the HSLM-B chart.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/railway/load_models.hpp"
#include "brq_analysis/railway/railway_error.hpp"
#include "error_text.hpp"
#include "line_fixtures.hpp"
#include "refusal_table.hpp"

namespace {

using line_fixtures::line_of;
using line_fixtures::midspan_moment;

using namespace brq_analysis::railway;
using brq_analysis::InfluenceLine;
using test_support::error_text;

// Quiet NaN for the non-finite inputs; the refusal texts print it as "NaN".
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Shared tail of every classification-factor refusal: the expected text is the prefix, then the
// factor as printed, then this list of accepted values.
const std::string kAlphaText =
    " is not one of the EN 1991-2 §6.3.2(3)P values 0.75/0.83/0.91/1.00/1.10/1.21/1.33/1.46 (alpha is "
    "required, with no default - decision D-7)";

TEST(Lm71, Pattern) {
  const auto p = lm71_pattern(1.0, 10.0);
  const std::vector<std::pair<double, double>> axles = {{0.0, 250.0}, {1.6, 250.0}, {3.2, 250.0}, {4.8, 250.0}};
  EXPECT_EQ(p.axles, axles);
  ASSERT_EQ(p.segments.size(), 2u);
  EXPECT_EQ(p.segments[0], (brq_analysis::fascicule61::PatternSegment{-10.8, 10.0, 800.0}));
  EXPECT_EQ(p.segments[1], (brq_analysis::fascicule61::PatternSegment{5.6, 10.0, 800.0}));
  // Alpha scales the axle loads: 250 · 1.21 = 302.5, compared exactly.
  EXPECT_EQ(lm71_pattern(1.21, 2.0).axles[0].second, 250.0 * 1.21);
}

// The factor is matched with no tolerance, so 1.00000001 fails. Alpha is checked before the tail
// length, so a NaN tail still reports the alpha, and lm71_extreme checks alpha even on an empty
// line.
TEST(Lm71, Refusals) {
  const InfluenceLine empty;
  const std::string alpha = "LM71/SW0 classification factor alpha = ";
  refusal_table::expect_refusals<RailwayError>({
      {"alpha near a class", [] { lm71_pattern(1.00000001, 10.0); }, alpha + "1.00000001" + kAlphaText},
      {"alpha first", [] { lm71_pattern(1.05, kNaN); }, alpha + "1.05" + kAlphaText},
      {"zero tail", [] { lm71_pattern(1.0, 0.0); }, "length must be > 0 (got 0)"},
      {"NaN tail", [] { lm71_pattern(1.0, kNaN); }, "length must be > 0 (got NaN)"},
      {"infinite tail", [] { lm71_pattern(0.75, INFINITY); }, "length must be > 0 (got inf)"},
      {"extreme on an empty line", [&] { lm71_extreme(empty, 10, 1.05); }, alpha + "1.05" + kAlphaText},
      {"extreme alpha 0.9", [&] { lm71_extreme(empty, 10, 0.9); }, alpha + "0.9" + kAlphaText},
  });
  // Each factory sets its own kind.
  EXPECT_EQ(RailwayError::classification_factor(1.05).kind(), RailwayErrorKind::ClassificationFactor);
  EXPECT_EQ(RailwayError::length(0.0).kind(), RailwayErrorKind::Length);
  EXPECT_EQ(RailwayError::hslm_b_span(9.0).kind(), RailwayErrorKind::HslmBSpan);
}

TEST(Lm71, ExtremeOnTheMidSpanMomentLine) {
  // Best at the first axle on 8.4 m: 250·(4.2 + 5 + 4.2 + 3.4) + 80·(area outside [7.6, 14]).
  const auto [mx, mn] = lm71_extreme(midspan_moment(), 124, 1.0);
  EXPECT_NEAR(mx, 6075.2, 1e-9);
  EXPECT_EQ(mn, 0.0);
  // An empty influence line with a valid alpha gives (0, 0), not a refusal.
  EXPECT_EQ(lm71_extreme(InfluenceLine{}, 124, 1.0), std::make_pair(0.0, 0.0));
}

TEST(Lm71, ExtremeNeverBelowTheUniformLoadAloneAndRelievingAxlesLeftOut) {
  // A positive line: the maximum is at least q·A, the minimum stays 0.
  const InfluenceLine positive = line_of({0.0, 3.0, 7.0}, {1.0, 2.0, 0.5});
  const auto [mx, mn] = lm71_extreme(positive, 7, 1.1);
  // Trapezoid area of the positive line: 1.5·3 + 1.25·4 = 9.5, so the maximum is at least
  // 80·1.1·9.5 = 836.
  const double area = 1.5 * 3.0 + 1.25 * 4.0;
  EXPECT_GE(mx, 80.0 * 1.1 * area);
  EXPECT_EQ(mn, 0.0);
  // A line negative on its first half: the minimum takes the negative axles only, the maximum
  // the positive ones.
  const InfluenceLine sign_change = line_of({0.0, 10.0, 20.0}, {-1.0, 0.0, 1.0});
  // The line rises from -1 at 0 through 0 at 10 to 1 at 20.
  const auto [hi, lo] = lm71_extreme(sign_change, 200, 1.0);
  EXPECT_GT(hi, 0.0);
  EXPECT_LT(lo, 0.0);
  EXPECT_NEAR(hi, -lo, 1e-9);  // antisymmetric line, symmetric group
}

// For each HSLM-A train the axle count is 2·(n + 2) + 10 with n from the table; for A1 this is
// 2·20 + 10 = 50. All axles of a train carry the same load, and no uniform segments are added.
TEST(HslmA, AxleCountsAndGeometry) {
  const int n_minus_2[] = {18, 17, 16, 15, 14, 13, 13, 12, 11, 11};
  const double loads[] = {170, 200, 180, 190, 170, 180, 190, 190, 210, 210};
  for (std::size_t i = 0; i < 10; ++i) {
    const auto p = hslm_a(i);
    EXPECT_EQ(p.axles.size(), static_cast<std::size_t>(2 * (n_minus_2[i] + 2) + 10)) << "A" << i + 1;
    EXPECT_TRUE(p.segments.empty());
    for (const auto& a : p.axles) EXPECT_EQ(a.second, loads[i]);
  }
  const auto a1 = hslm_a(0);
  EXPECT_EQ(a1.axles.size(), 50u);
  // The last A1 axle lies 403.05 m from the first, and the first seven positions are checked
  // exactly.
  EXPECT_DOUBLE_EQ(a1.axles.back().first, 403.05);
  const std::vector<double> head = {0.0, 3.0, 14.0, 17.0, 20.525, 22.525, 38.525};
  for (std::size_t k = 0; k < head.size(); ++k) EXPECT_DOUBLE_EQ(a1.axles[k].first, head[k]) << k;
}

// Each test span maps to its chart pair, compared exactly. The valid range is 1 ≤ L < 7, so 7.0,
// 0.99 and NaN are refused with the span printed in the text.
TEST(HslmB, ChartLookup) {
  struct Case { double span; HslmB nd; };
  const Case cases[] = {
      {1.0, {10, 3.5}},  {1.15, {10, 3.5}},   // exactly between 1.0 and 1.3: the smaller span
      {1.5, {10, 3.0}},  {3.4, {20, 3.0}},   {3.7, {15, 3.25}}, {4.7, {20, 2.5}},
      {6.99, {10, 3.5}}, {5.7, {15, 2.5}},
      // Exact ties between rows that differ: the smaller span.
      {4.575, {15, 3.5}}, {5.575, {10, 2.5}},
  };
  for (const Case& c : cases) EXPECT_EQ(hslm_b_nd(c.span), c.nd) << c.span;
  const std::string tail = " m - for L >= 7 m use HSLM-A (hslm_a)";
  const std::string head = "HSLM-B is defined for spans 1 m <= L < 7 m (EN 1991-2 Figure 6.14, Table 6.4); got L = ";
  EXPECT_EQ(error_text<RailwayError>([] { hslm_b_nd(7.0); }), head + "7" + tail);
  EXPECT_EQ(error_text<RailwayError>([] { hslm_b_nd(0.99); }), head + "0.99" + tail);
  EXPECT_EQ(error_text<RailwayError>([] { hslm_b_nd(kNaN); }), head + "NaN" + tail);
}

// The refusal text names the calling function first and points to the model-aware alternative; its
// kind is ModelFreeSweep.
TEST(RailwayErrorText, ModelFreeSweep) {
  EXPECT_EQ(std::string(RailwayError::model_free_sweep("hslm_resonance_sweep").what()),
            "hslm_resonance_sweep: a model-free HSLM resonance/dynamic sweep cannot define the dynamic system (M, C, "
            "K); use the model-aware F4 time-history sweep hslm_resonance_sweep_dynamic (docs/23 item F4), or static "
            "HSLM placement (hslm_a / hslm_b + pattern_extreme)");
  EXPECT_EQ(RailwayError::model_free_sweep("f").kind(), RailwayErrorKind::ModelFreeSweep);
}

}  // namespace
