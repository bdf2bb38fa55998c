// LM71, HSLM-A and HSLM-B.
#include "brq_analysis/railway/load_models.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "brq_analysis/fascicule61/il_prefix.hpp"
#include "brq_analysis/railway/railway_error.hpp"
#include "brq_model/interrupt.hpp"
#include "influence/influence_extreme.hpp"

namespace brq_analysis::railway {
namespace {

using fascicule61::ConvoyPattern;

constexpr double kLm71Axle = 250.0;     // kN per axle at α = 1
constexpr double kLm71Udl = 80.0;       // kN/m at α = 1
constexpr std::array<double, 4> kLm71Axles = {0.0, 1.6, 3.2, 4.8};  // m from the first axle
constexpr double kLm71Group = 4.8;      // m, first to last axle
constexpr double kLm71Clearance = 0.8;  // m from an end axle to its tail

struct HslmARow {
  double p;  // axle load, kN
  double d;  // bogie axle spacing, m
  double D;  // coach length, m
  int n;     // last index of the bogie-pair loop (EN's N + 2)
};

constexpr std::array<HslmARow, 10> kHslmA = {{
    {170.0, 2.0, 18.0, 20}, {200.0, 3.5, 19.0, 19}, {180.0, 2.0, 20.0, 18}, {190.0, 3.0, 21.0, 17},
    {170.0, 2.0, 22.0, 16}, {180.0, 2.0, 23.0, 15}, {190.0, 2.0, 24.0, 15}, {190.0, 2.5, 25.0, 14},
    {210.0, 2.0, 26.0, 13}, {210.0, 2.0, 27.0, 13},
}};

struct HslmBRow {
  double span;
  std::uint64_t n;
  double d;
};

constexpr std::array<HslmBRow, 26> kHslmB = {{
    {1.0, 10, 3.5},  {1.3, 10, 3.5},  {1.6, 10, 3.0},  {2.05, 10, 3.0}, {2.5, 10, 3.0},  {2.65, 10, 3.0},
    {2.8, 15, 3.0},  {3.0, 15, 3.0},  {3.2, 15, 3.0},  {3.35, 20, 3.0}, {3.5, 20, 3.0},  {3.65, 15, 3.25},
    {3.8, 20, 3.25}, {4.0, 20, 3.25}, {4.2, 20, 3.25}, {4.35, 15, 3.5}, {4.5, 15, 3.5},  {4.65, 20, 2.5},
    {4.8, 20, 2.5},  {5.15, 10, 2.5}, {5.5, 10, 2.5},  {5.65, 15, 2.5}, {5.8, 15, 3.5},  {6.15, 10, 3.5},
    {6.5, 10, 3.5},  {6.75, 10, 3.5},
}};

}  // namespace

// Compared exactly: a nearby value is not a class.
void check_alpha(double alpha) {
  constexpr std::array<double, 8> kClasses = {0.75, 0.83, 0.91, 1.0, 1.1, 1.21, 1.33, 1.46};
  if (std::find(kClasses.begin(), kClasses.end(), alpha) == kClasses.end())
    throw RailwayError::classification_factor(alpha);
}

ConvoyPattern lm71_pattern(double alpha, double tail_length) {
  check_alpha(alpha);
  if (!std::isfinite(tail_length) || !(tail_length > 0.0)) throw RailwayError::length(tail_length);
  const double q = kLm71Axle * alpha;
  const double tail = kLm71Udl * alpha * tail_length;
  ConvoyPattern p;
  for (const double offset : kLm71Axles) p.axles.emplace_back(offset, q);
  p.segments.push_back({-kLm71Clearance - tail_length, tail_length, tail});
  p.segments.push_back({kLm71Group + kLm71Clearance, tail_length, tail});
  return p;
}

std::pair<double, double> lm71_extreme(const InfluenceLine& il, std::uint64_t steps, double alpha) {
  check_alpha(alpha);
  const std::size_t n = std::min(il.x.size(), il.values.size());
  if (n == 0) return {0.0, 0.0};
  const double axle = kLm71Axle * alpha, udl = kLm71Udl * alpha;
  const IlPrefix prefix(il);
  // The uniform load alone on the sign-matched zones, the axle group off the line.
  double max = udl * prefix.positive.back();
  double min = udl * prefix.negative.back();
  const std::uint64_t intervals = std::clamp<std::uint64_t>(steps, 1, detail::kMaxSweepSteps);
  const double first = il.x[0] - kLm71Group;
  const double range = il.x[n - 1] - first;
  brq_model::InterruptPoll poll;
  for (std::uint64_t j = 0; j <= intervals; ++j) {
    poll.tick();
    const double c = first + static_cast<double>(j) * range / static_cast<double>(intervals);
    double adverse = 0.0, relieving = 0.0;  // each extreme leaves out the other's axles
    for (const double offset : kLm71Axles) {
      const double e = axle * il.il_at(c + offset);
      if (e > 0.0)
        adverse += e;
      else
        relieving += e;
    }
    const auto [p_out, n_out] =
        prefix.signed_integrals_excluding(c - kLm71Clearance, c + kLm71Group + kLm71Clearance);
    const double hi = adverse + udl * p_out, lo = relieving + udl * n_out;
    if (!std::isnan(hi) && !(hi <= max)) max = hi;
    if (!std::isnan(lo) && !(lo >= min)) min = lo;
  }
  return {max, min};
}

ConvoyPattern hslm_a(std::size_t index) {
  const HslmARow& t = kHslmA.at(index);
  constexpr double kFirstBogie = 20.525;  // m, first axle of the first coach bogie pair
  constexpr double kToTrailing = 3.525;   // m, last bogie axle to the trailing power car
  ConvoyPattern p;
  const auto power_car = [&](double at) {
    for (double o : {0.0, 3.0, 14.0, 17.0}) p.axles.emplace_back(at + o, t.p);
  };
  power_car(0.0);
  for (int j = 0; j <= t.n; ++j) {
    p.axles.emplace_back(kFirstBogie + j * t.D, t.p);
    p.axles.emplace_back(kFirstBogie + j * t.D + t.d, t.p);
  }
  power_car(kFirstBogie + t.n * t.D + t.d + kToTrailing);
  return p;
}

HslmB hslm_b_nd(double span) {
  if (!(span >= 1.0 && span < 7.0)) throw RailwayError::hslm_b_span(span);
  const HslmBRow* best = &kHslmB[0];
  for (const HslmBRow& row : kHslmB)
    if (std::abs(row.span - span) < std::abs(best->span - span)) best = &row;
  return {best->n, best->d};
}

}  // namespace brq_analysis::railway
