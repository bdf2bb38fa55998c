// Prefix integrals of an influence line, built once per call in O(n).
#include "brq_analysis/fascicule61/il_prefix.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "influence/signed_area.hpp"

namespace brq_analysis {
namespace {

// Only the samples present in both x and values are used.
std::size_t sample_count(const InfluenceLine& il) { return std::min(il.x.size(), il.values.size()); }

}  // namespace

// Entry i holds the integral from x[0] to x[i]: a running trapezoid total, plus running positive
// and negative parts from SignedArea. With x {0, 1, 3} and values {2, 2, −2}, total is {0, 2, 2}.
IlPrefix::IlPrefix(const InfluenceLine& line) : il(line) {
  const std::size_t n = sample_count(il);
  // No samples leaves all three vectors empty, which prefix_at and signed_integrals_excluding
  // treat as zero.
  if (n == 0) return;
  total.reserve(n);
  positive.reserve(n);
  negative.reserve(n);
  total.push_back(0.0);
  positive.push_back(0.0);
  negative.push_back(0.0);
  double running = 0.0;
  detail::SignedArea area;
  for (std::size_t i = 1; i < n; ++i) {
    const double a = il.values[i - 1], b = il.values[i], d = il.x[i] - il.x[i - 1];
    running += d * (a + b) * 0.5;
    area.add(a, b, d);
    total.push_back(running);
    positive.push_back(area.positive);
    negative.push_back(area.negative);
  }
}

// Clamps x outside the samples to zero or the full totals. Otherwise it interpolates y inside the
// interval that holds x and adds the partial trapezoid. With the samples above, x = 2 gives f = 2,
// y = 0, and a total of 2 + 1 × (2 + 0) / 2 = 3.
IlPrefix::At IlPrefix::prefix_at(double x) const {
  const std::size_t n = total.size();
  // A NaN position gives NaN for all three parts rather than a clamped value.
  if (std::isnan(x)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan};
  }
  if (n == 0 || x <= il.x[0]) return {};
  if (x >= il.x[n - 1]) return {total[n - 1], positive[n - 1], negative[n - 1]};
  const auto first = il.x.begin();
  std::size_t f = static_cast<std::size_t>(std::lower_bound(first, first + static_cast<std::ptrdiff_t>(n), x) - first);
  // Only an unsorted line can put f outside (0, n); keep the interval inside the samples.
  f = std::clamp<std::size_t>(f, 1, n - 1);
  const double x0 = il.x[f - 1], y0 = il.values[f - 1];
  const double width = il.x[f] - x0;
  // A width below kZeroWidth keeps y0 instead of dividing by it.
  const double y = std::abs(width) < detail::kZeroWidth ? y0 : y0 + (x - x0) * (il.values[f] - y0) / width;
  const double d = x - x0;
  detail::SignedArea part;
  part.add(y0, y, d);
  return {total[f - 1] + d * (y0 + y) * 0.5, positive[f - 1] + part.positive, negative[f - 1] + part.negative};
}

// Returns the positive and negative integrals over the whole line, minus their parts on [lo, hi].
std::pair<double, double> IlPrefix::signed_integrals_excluding(double lo, double hi) const {
  const std::size_t n = total.size();
  if (n == 0) return {0.0, 0.0};
  const double p = positive[n - 1], m = negative[n - 1];
  // An empty or reversed interval excludes nothing, so the full parts are returned.
  if (lo >= hi) return {p, m};
  const At a = prefix_at(lo), b = prefix_at(hi);
  return {p - (b.positive - a.positive), m - (b.negative - a.negative)};
}

}  // namespace brq_analysis
