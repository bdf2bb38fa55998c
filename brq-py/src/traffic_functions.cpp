// The lane-weight functions that need no influence line: degressivity weights, the frequent
// factors, a weighted sum of lane effects, Courbon's coefficient and the EN notional lanes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brq_analysis/results/coefficient_scale.hpp"
#include "brq_analysis/traffic/lm1_loads.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/traffic.hpp"
#include "brq_py/vehicles.hpp"
#include "combination_factors.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace tr = brq_analysis::traffic;

// Exposes five module functions for lane weighting. Each bound function turns its converted
// arguments into a Python value, a constexpr `Method` pairs it with a signature and docstring, and
// the exported `*_function` accessors hand `function_def`'s `PyMethodDef` to the module.
// `combine_lanes` checks the lengths and the weights first, then sums through `weighted_lanes`;
// only when that sum is not finite does it retry with a `CoefficientScale`. `courbon_coefficient`
// computes its share directly from the beam positions, while `psi_frequent` returns fixed
// constants and takes no argument.
Ref degressivity_weights(const std::string& scheme, std::uint64_t lanes, std::uint8_t bridge_class,
                         std::uint8_t traffic_class) {
  // Both class numbers are converted before the scheme is read, so an out-of-range
  // `eurocode_class` fails even for the "none" or "equal" schemes, which never use it.
  const tr::BridgeClass bridge = bridge_class_of(bridge_class);
  const tr::EurocodeClass en = eurocode_class(traffic_class);
  // The traffic class is always present here, so "en_class" never meets the missing-class error
  // that `degressivity_scheme` raises for an empty optional.
  return values::f64_list(tr::degressivity_weights(degressivity_scheme(scheme, bridge, en), lanes));
}
// Defaults: `bridge_class` 1 and `eurocode_class` 2 when the caller leaves them out.
constexpr Method kDegressivityWeights{
    Sig{"degressivity_weights", str("scheme"), u64("lanes"), u8("bridge_class", 1), u8("eurocode_class", 2)},
    &degressivity_weights,
    "Transverse weights of `lanes` loaded files under a degressivity `scheme`: \"none\", \"equal\",\n"
    "\"fasc61_a\" (a1), \"fasc61_b\" (bc) or \"en_class\" (\u03b1q1 then \u03b1qi)."};

Ref psi_frequent() { return values::tuple(values::f64(0.4), values::f64(0.75), values::f64(0.75)); }
constexpr Method kPsiFrequent{Sig{"psi_frequent"}, &psi_frequent,
                              "Frequent-combination factors \u03c8 for the LM1 UDL, the LM1 tandem and LM2."};

// Σ lane_effects[i]·weights[i] from -0.0, the weights scaled down by `scale` where given.
double weighted_lanes(const std::vector<double>& lane_effects, const std::vector<double>& weights,
                      const brq_analysis::CoefficientScale* scale) {
  // Starting from -0.0 keeps the sign of an all-negative-zero sum: -0.0 + -0.0 stays -0.0, while
  // 0.0 + -0.0 would give 0.0. An empty `weights` list returns -0.0.
  double sum = -0.0;
  // Bounded by `weights.size()`, so `lane_effects` must be at least as long; `combine_lanes`
  // ensures the two lengths are equal.
  for (std::size_t i = 0; i < weights.size(); ++i)
    sum += lane_effects[i] * (scale != nullptr ? scale->down(weights[i]) : weights[i]);
  return sum;
}

Ref combine_lanes(const std::vector<double>& lane_effects, const std::vector<double>& weights) {
  // Rejecting unequal lengths here keeps `weighted_lanes` from indexing `lane_effects` past its
  // end.
  if (lane_effects.size() != weights.size()) {
    throw TextError(brq_model::fmt("combine_lanes: {} lane effects but {} weights", lane_effects.size(),
                                   weights.size()));
  }
  // Only the weights are checked. An infinite or NaN lane effect still reaches the sum, and the
  // fallback below uses that to tell the two causes apart.
  for (std::size_t i = 0; i < weights.size(); ++i) require_finite_factor(weights[i], "combine_lanes", "weight", "lane {}", i);
  double sum = weighted_lanes(lane_effects, weights, nullptr);
  if (std::isfinite(sum)) return values::f64(sum);
  // Summed again with scaled weights where a product or a partial sum passed the largest double;
  // a sum that is still not finite comes from a lane effect that is not, and is returned as it is.
  double largest = 0.0;
  // The largest absolute weight sets the scale; for weights {2, -3} it is 3.
  for (const double w : weights) largest = std::max(largest, std::fabs(w));
  const brq_analysis::CoefficientScale scale(largest, weights.size());
  const double scaled = weighted_lanes(lane_effects, weights, &scale);
  // If even the scaled sum is not finite, the cause is a lane effect. The first, unscaled result
  // (inf or NaN) is returned rather than the scaled one.
  if (!std::isfinite(scaled)) return values::f64(sum);
  sum = scale.up(scaled);
  // Scaling back up can still overflow when the true sum lies beyond the double range, and that
  // case is an error rather than an infinity.
  if (!std::isfinite(sum))
    throw TextError("combine_lanes: the weighted sum of the lane effects passes the largest finite number");
  return values::f64(sum);
}
constexpr Method kCombineLanes{
    Sig{"combine_lanes", arg("lane_effects", convert::f64_list), arg("weights", convert::f64_list)}, &combine_lanes,
    "\u03a3 lane_effects[i]\u00b7weights[i], one weight per lane effect."};

// 1/n + e·(x_i − x̄)/Σ(x_j − x̄)²: the share of beam i under a load at eccentricity e on a rigid
// cross-section.
Ref courbon_coefficient(const std::vector<double>& beam_x, double load_e, std::uint64_t beam_index) {
  const std::size_t n = beam_x.size();
  // With no beams, any index is out of range, so the division by `n` below never sees zero.
  if (beam_index >= n) {
    throw TextError(brq_model::fmt("courbon_coefficient: beam_index {} is out of range for {} beams", beam_index, n));
  }
  double sum = 0.0;
  for (double x : beam_x) sum += x;
  const double mean = sum / static_cast<double>(n);
  double spread = 0.0;
  for (double x : beam_x) spread += (x - mean) * (x - mean);
  const double share = 1.0 / static_cast<double>(n);
  // Example: beam_x {-1, 0, 1}, load_e 0.5, beam_index 2 gives mean 0, spread 2 and 1/3 + 0.5·1/2
  // ≈ 0.583. When every beam sits at the same x (a single beam included), spread is 0 and the
  // share 1/n is returned instead of dividing by zero.
  return values::f64(spread > 0.0 ? share + load_e * (beam_x[beam_index] - mean) / spread : share);
}
constexpr Method kCourbonCoefficient{
    Sig{"courbon_coefficient", arg("beam_x", convert::f64_list), f64("load_e"), u64("beam_index")},
    &courbon_coefficient,
    "Courbon's transverse coefficient of beam `beam_index` at transverse positions `beam_x` for a\n"
    "load at eccentricity `load_e`."};

Ref en_notional_lanes(double roulable_width) {
  const tr::EnNotionalLanes lanes = tr::EnNotionalLanes::divide(roulable_width);
  // The tuple order `(count, lane_width, residual_width)` matches the docstring of
  // `kEnNotionalLanes`.
  return values::tuple(values::u64(lanes.count), values::f64(lanes.lane_width), values::f64(lanes.residual_width));
}
constexpr Method kEnNotionalLanes{Sig{"en_notional_lanes", f64("roulable_width")}, &en_notional_lanes,
                                  "`(n_lanes, lane_width, residual_width)` of an EN 1991-2 roulable width."};

}  // namespace

// Each accessor instantiates `function_def` on its constexpr `Method`, so the definition is built
// from that constant alone.
PyMethodDef* degressivity_weights_function() { return function_def<kDegressivityWeights>(); }
PyMethodDef* psi_frequent_function() { return function_def<kPsiFrequent>(); }
PyMethodDef* combine_lanes_function() { return function_def<kCombineLanes>(); }
PyMethodDef* courbon_coefficient_function() { return function_def<kCourbonCoefficient>(); }
PyMethodDef* en_notional_lanes_function() { return function_def<kEnNotionalLanes>(); }

}  // namespace brasquel
