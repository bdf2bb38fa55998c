// The line queries of `InfluenceLine`: the ordinate anywhere and the extreme effects of a uniform
// load, a point load, moving axles and a pattern of axles and loaded segments.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "brq_analysis/fascicule61/pattern_extreme.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/influence.hpp"
#include "brq_py/patterns.hpp"
#include "influence_line_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::InfluenceLine;
namespace fa = brq_analysis::fascicule61;

Ref il_at(const PyInfluenceLine& self, double xq) {
  require_increasing_x(self);
  return values::f64(self.il_at(xq));
}
constexpr Method kIlAt{Sig{"il_at", f64("xq")}, &il_at,
                       "The ordinate at abscissa `xq`, linearly interpolated; 0 outside the line."};

Ref udl_extreme(const PyInfluenceLine& self, double q) {
  require_increasing_x(self);
  const auto [positive, negative] = self.signed_integrals();
  return extremes_tuple({q * positive, q * negative});
}
constexpr Method kUdlExtreme{Sig{"udl_extreme", f64("q")}, &udl_extreme,
                             "`(q·A+, q·A-)`: a uniform load `q` over the positive and over the negative\n"
                             "parts of the line (A- ≤ 0)."};

Ref udl_outside(const PyInfluenceLine& self, double q, double lo, double hi) {
  require_increasing_x(self);
  if (!(lo <= hi))  // also false for a NaN bound
    throw TextError(brq_model::fmt(
        "udl_outside: the unloaded interval [lo, hi] needs numbers with lo <= hi (got lo = {}, hi = {})", lo, hi));
  const auto [positive, negative] = self.signed_integrals_excluding(lo, hi);
  return extremes_tuple({q * positive, q * negative});
}
constexpr Method kUdlOutside{Sig{"udl_outside", f64("q"), f64("lo"), f64("hi")}, &udl_outside,
                             "`udl_extreme` with the interval [`lo`, `hi`] left unloaded (`lo` <= `hi`)."};

Ref point_load_extreme(const PyInfluenceLine& self, double p) { return extremes_tuple(point_load_pair(self, p)); }
constexpr Method kPointLoadExtreme{Sig{"point_load_extreme", f64("p")}, &point_load_extreme,
                                   "`(max, min)` of a single point load `p` placed anywhere on the line."};

Ref moving_load_extreme(const PyInfluenceLine& self, const std::vector<brq_analysis::Axle>& axles,
                        std::uint64_t steps) {
  require_increasing_x(self);
  return extremes_tuple(self.moving_load_extreme(axles, steps));
}
constexpr Method kMovingLoadExtreme{
    Sig{"moving_load_extreme", arg("axles", convert::axle_list), u64("steps", 1000)}, &moving_load_extreme,
    "`(max, min)` of the `(offset, load)` axles swept over the line in `steps` intervals, every\n"
    "axle crossing the whole line."};

Ref pattern_extreme(const PyInfluenceLine& self, std::vector<brq_analysis::Axle> axles,
                    std::vector<fa::PatternSegment> segments, std::uint64_t steps) {
  require_increasing_x(self);
  return extremes_tuple(fa::pattern_extreme(self, make_pattern(std::move(axles), std::move(segments)), steps));
}
constexpr Method kPatternExtreme{
    Sig{"pattern_extreme", arg("axles", convert::axle_list), arg("segments", convert::segment_list),
        u64("steps", 1000)},
    &pattern_extreme,
    "`(max, min)` of the pattern of `(offset, load)` axles and `(start, length, total)` loaded\n"
    "segments swept over the line in `steps` intervals."};

// The pattern's effect with its reference at r: point axles plus each segment's mean load times
// the exact integral of the line under it.
Ref pattern_effect_at(const PyInfluenceLine& self, const std::vector<brq_analysis::Axle>& axles,
                      const std::vector<fa::PatternSegment>& segments, double r) {
  require_increasing_x(self);
  double effect = 0.0;
  for (const auto& [offset, load] : axles) effect += load * self.il_at(r + offset);
  for (const fa::PatternSegment& s : segments) {
    if (!(s.length > 0.0)) continue;
    const double a = r + s.start;
    effect += s.total / s.length * fa::il_integral_between(self, a, a + s.length);
  }
  return values::f64(effect);
}
constexpr Method kPatternEffectAt{
    Sig{"pattern_effect_at", arg("axles", convert::axle_list), arg("segments", convert::segment_list),
        f64("r")},
    &pattern_effect_at, "The effect of the pattern with its reference point at `r`."};

}  // namespace

Ref extremes_tuple(std::pair<double, double> extremes, double factor) {
  return values::tuple(values::f64(extremes.first * factor), values::f64(extremes.second * factor));
}

std::pair<double, double> point_load_pair(const InfluenceLine& line, double p) {
  double high = -std::numeric_limits<double>::infinity();
  double low = std::numeric_limits<double>::infinity();
  bool any = false;
  for (double v : line.values) {
    if (std::isnan(v)) continue;
    high = std::max(high, v);
    low = std::min(low, v);
    any = true;
  }
  if (!any) return {0.0, 0.0};
  return p >= 0.0 ? std::pair{p * high, p * low} : std::pair{p * low, p * high};
}

std::vector<PyMethodDef> influence_line_query_methods() {
  using L = PyInfluenceLine;
  return {reader<L, kIlAt>(),
          reader<L, kUdlExtreme>(),
          reader<L, kUdlOutside>(),
          reader<L, kPointLoadExtreme>(),
          reader<L, kMovingLoadExtreme>(),
          reader<L, kPatternExtreme>(),
          reader<L, kPatternEffectAt>()};
}

}  // namespace brasquel
