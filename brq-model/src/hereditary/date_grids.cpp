// The aging (geometric) and construction (even) date generators.
#include "brq_model/hereditary/date_grids.hpp"

#include <algorithm>
#include <cmath>

namespace brq_model::hereditary {
namespace {

// Non-finite ends are rejected before the order test, so the backward-span error only ever shows
// finite numbers.
void check_span(double t_start, double t_end) {
  if (!std::isfinite(t_start)) throw HereditaryError::non_finite("date generator start", t_start);
  if (!std::isfinite(t_end)) throw HereditaryError::non_finite("date generator end", t_end);
  if (t_start > t_end) throw HereditaryError::backward_span(t_start, t_end);
}

}  // namespace

std::vector<double> aging_dates(double t_start, double t_end, double d0) {
  check_span(t_start, t_end);
  if (!(d0 > 0.0)) throw HereditaryError::non_positive("aging seed increment d0", d0);
  std::vector<double> dates;
  // An empty span yields no dates.
  if (t_start == t_end) return dates;
  double t = t_start;
  for (int i = 0;; ++i) {
    // The increment doubles every fourth step and its exponent is capped at 31; with t_start 0 and
    // d0 1 the dates run 1, 2, 3, 4, 6, 8, 10, 12, 16, 20, ...
    t += std::ldexp(d0, std::min(i / 4, 31));
    // The last date is always t_end itself, never a value past it.
    if (t >= t_end) {
      dates.push_back(t_end);
      return dates;
    }
    dates.push_back(t);
    if (dates.size() > kMaxGeneratedDates) {
      throw HereditaryError::non_positive(
          "aging seed increment d0 (span/d0 ratio overflows the generator)", d0);
    }
  }
}

std::vector<double> construction_dates(double t_start, double t_end) {
  check_span(t_start, t_end);
  const double span = t_end - t_start;
  if (span == 0.0) return {};
  // Spans of up to 4 days give the single date t_end.
  if (span <= 4.0) return {t_end};
  // Even steps of at most 8 days: a span of 20 gives ceil(2.5) = 3 steps, so the dates are t_start
  // + 6.67, t_start + 13.33 and t_end.
  const double steps = std::ceil(span / 8.0);
  if (steps > static_cast<double>(kMaxGeneratedDates)) throw HereditaryError::too_many_dates(span, steps);
  const auto count = static_cast<std::size_t>(steps);
  std::vector<double> dates;
  dates.reserve(count);
  for (std::size_t k = 1; k < count; ++k) dates.push_back(t_start + static_cast<double>(k) * span / steps);
  dates.push_back(t_end);
  return dates;
}

}  // namespace brq_model::hereditary
