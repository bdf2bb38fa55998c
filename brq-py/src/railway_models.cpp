// The EN 1991-2 railway load models as patterns (kN, m), the dynamic factors, and the HSLM-A
// table with EN's coach counts.
#include <array>
#include <cmath>
#include <vector>

#include "brq_analysis/railway/load_models.hpp"
#include "brq_analysis/railway/railway_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/patterns.hpp"
#include "brq_py/functions.hpp"
#include "brq_py/railway.hpp"
#include "py_values.hpp"
#include "railway_factors.hpp"

namespace brasquel {

namespace {

namespace fa = brq_analysis::fascicule61;
namespace rw = brq_analysis::railway;

Ref sw0(double alpha) {
  // alpha is checked before any pattern is built, so a refused alpha creates no Python object.
  rw::check_alpha(alpha);
  // The third entry of a segment is its total force, here 133 · alpha kN/m over 15 m. With alpha =
  // 1 that is 1995 kN.
  const double q = (alpha * 133.0) * 15.0;
  // The first braces hold the axles (none here) and the second the segments as {start, length,
  // force}. The second block starts at 20.3, which is the 15 m block plus the 5.3 m gap.
  return values::pattern({{}, {{0.0, 15.0, q}, {20.3, 15.0, q}}});
}
constexpr Method kSw0{Sig{"sw0", f64("alpha")}, &sw0,
                      "SW/0: two 15 m blocks of 133\u00b7`alpha` kN/m, 5.3 m apart (kN)."};

// 32 is the 25 m block plus the 7 m gap, and 3750 kN is 150 kN/m times 25 m.
Ref sw2() { return values::pattern({{}, {{0.0, 25.0, 3750.0}, {32.0, 25.0, 3750.0}}}); }
constexpr Method kSw2{Sig{"sw2"}, &sw2, "SW/2: two 25 m blocks of 150 kN/m, 7 m apart (kN)."};

// The axles and tails all come from rw::lm71_pattern; this function only converts them to a Python
// pattern.
Ref lm71_pattern(double alpha, double tail_length) { return values::pattern(rw::lm71_pattern(alpha, tail_length)); }
constexpr Method kLm71Pattern{
    Sig{"lm71_pattern", f64("alpha"), f64("tail_length")}, &lm71_pattern,
    "LM71 with finite tails: four 250\u00b7`alpha` kN axles 1.6 m apart and 80\u00b7`alpha` kN/m tails of\n"
    "`tail_length` starting 0.8 m outside the end axles. `InfluenceLine.lm71` places it most adversely."};

Ref unloaded_train(double length) {
  // NaN, infinite, zero and negative lengths all raise RailwayError::length.
  if (!std::isfinite(length) || !(length > 0.0)) throw rw::RailwayError::length(length);
  // One segment starts at 0 with a total force of 10 kN/m times the length, so a length of 30
  // gives 300 kN.
  return values::pattern({{}, {{0.0, length, 10.0 * length}}});
}
constexpr Method kUnloadedTrain{Sig{"unloaded_train", f64("length")}, &unloaded_train,
                                "The unloaded train: 10 kN/m over `length` (kN)."};

// Example: l_phi = 4 gives a denominator of sqrt(4) - 0.2 = 1.8 and Φ2 = 1.44 / 1.8 + 0.82 = 1.62,
// below the 1.67 cap.
Ref phi2(double l_phi) { return values::f64(railway::dynamic_factor(l_phi, railway::Maintenance::Careful)); }
constexpr Method kPhi2{Sig{"phi2", f64("l_phi")}, &phi2,
                       "Dynamic factor \u03a62 (carefully maintained track) of the determinant length `l_phi`."};

// With the same l_phi = 4, Φ3 = 2.16 / 1.8 + 0.73 = 1.93, below the 2.0 cap.
Ref phi3(double l_phi) { return values::f64(railway::dynamic_factor(l_phi, railway::Maintenance::Standard)); }
constexpr Method kPhi3{Sig{"phi3", f64("l_phi")}, &phi3,
                       "Dynamic factor \u03a63 (standard maintenance) of the determinant length `l_phi`."};

Ref dynamic_factor(double l_phi, const std::string& maintenance) {
  // The word is read before the length is checked, so a bad word raises even when l_phi is also
  // invalid. Case does not matter, because track_maintenance lowercases the word.
  const railway::Maintenance kind = railway::track_maintenance(maintenance);
  return values::f64(railway::dynamic_factor(l_phi, kind));
}
constexpr Method kDynamicFactor{Sig{"dynamic_factor", f64("l_phi"), str("maintenance", "standard", "...")},
                                &dynamic_factor,
                                "\u03a62 for `maintenance` \"careful\", \u03a63 for \"standard\" (the default)."};

// EN 1991-2 Table 6.3: N coaches, coach length D, bogie axle spacing d, point force P.
struct HslmARow {
  int n;
  double coach;
  double spacing;
  double force;
};
// Row k - 1 belongs to train A`k`, so the order of the rows carries the train numbering.
constexpr std::array<HslmARow, 10> kHslmATable = {{{18, 18.0, 2.0, 170.0},
                                              {17, 19.0, 3.5, 200.0},
                                              {16, 20.0, 2.0, 180.0},
                                              {15, 21.0, 3.0, 190.0},
                                              {14, 22.0, 2.0, 170.0},
                                              {13, 23.0, 2.0, 180.0},
                                              {13, 24.0, 2.0, 190.0},
                                              {12, 25.0, 2.5, 190.0},
                                              {11, 26.0, 2.0, 210.0},
                                              {11, 27.0, 2.0, 210.0}}};

// 0 and 11 to 255 raise, and k = 1 maps to index 0.
std::size_t hslm_a_index(std::uint8_t k) {
  if (k < 1 || k > 10) {
    throw TextError(brq_model::fmt("HSLM-A universal train index must be 1..=10 (got {})", static_cast<int>(k)));
  }
  return static_cast<std::size_t>(k - 1);
}

// The axles come from rw::hslm_a at the same index. The local table only feeds hslm_a_params.
Ref hslm_a(std::uint8_t k) { return values::pattern(rw::hslm_a(hslm_a_index(k))); }
constexpr Method kHslmA{Sig{"hslm_a", u8("k")}, &hslm_a, "The HSLM-A universal train A`k` (k 1..10) as axles (kN)."};

Ref hslm_a_params(std::uint8_t k) {
  const HslmARow& row = kHslmATable[hslm_a_index(k)];
  // The coach count goes out as a Python int and the three lengths and force as floats.
  return values::tuple(values::i64(row.n), values::f64(row.coach), values::f64(row.spacing), values::f64(row.force));
}
constexpr Method kHslmAParams{Sig{"hslm_a_params", u8("k")}, &hslm_a_params,
                              "`(N, D, d, P)` of HSLM-A train `k`: coaches, coach length, bogie axle spacing,\n"
                              "point force."};

Ref hslm_b(double span_l) {
  // The span check and the choice of N and d are made in rw::hslm_b_nd.
  const rw::HslmB nd = rw::hslm_b_nd(span_l);
  std::vector<brq_analysis::Axle> axles;
  // Axle j sits at j · d with 170 kN, so N = 3 and d = 2.5 give axles at 0, 2.5 and 5.0.
  for (std::uint64_t j = 0; j < nd.n; ++j) axles.emplace_back(static_cast<double>(j) * nd.d, 170.0);
  // An HSLM-B pattern has axles only, with an empty segment list.
  return values::pattern({std::move(axles), {}});
}
constexpr Method kHslmB{Sig{"hslm_b", f64("span_l")}, &hslm_b,
                        "The HSLM-B train of a span 1 \u2264 `span_l` < 7 m: N axles of 170 kN, d apart."};

Ref hslm_b_nd(double span_l) {
  // Calls the same rw::hslm_b_nd as hslm_b, so the (N, d) returned here describe the very train
  // that hslm_b builds for that span.
  const rw::HslmB nd = rw::hslm_b_nd(span_l);
  return values::tuple(values::u64(nd.n), values::f64(nd.d));
}
constexpr Method kHslmBNd{Sig{"hslm_b_nd", f64("span_l")}, &hslm_b_nd,
                          "`(N, d)` of the HSLM-B train of a span 1 \u2264 `span_l` < 7 m."};

Ref hslm_resonance_sweep(const std::vector<brq_analysis::Axle>&, const std::vector<fa::PatternSegment>&,
                         const std::vector<double>&) {
  // The three arguments are never read: every call throws model_free_sweep.
  throw rw::RailwayError::model_free_sweep("hslm_resonance_sweep");
}
constexpr Method kHslmResonanceSweep{
    Sig{"hslm_resonance_sweep", arg("axles", convert::axle_list), arg("segments", convert::segment_list),
        arg("speeds_m_s", convert::f64_list)},
    &hslm_resonance_sweep,
    "Always refused: a resonance sweep needs the structure. Use `Model.hslm_resonance_sweep`."};

}  // namespace

// Each export wraps one Method descriptor of this file as a module-level function.
PyMethodDef* sw0_function() { return function_def<kSw0>(); }
PyMethodDef* sw2_function() { return function_def<kSw2>(); }
PyMethodDef* lm71_pattern_function() { return function_def<kLm71Pattern>(); }
PyMethodDef* unloaded_train_function() { return function_def<kUnloadedTrain>(); }
PyMethodDef* phi2_function() { return function_def<kPhi2>(); }
PyMethodDef* phi3_function() { return function_def<kPhi3>(); }
PyMethodDef* dynamic_factor_function() { return function_def<kDynamicFactor>(); }
PyMethodDef* hslm_a_function() { return function_def<kHslmA>(); }
PyMethodDef* hslm_a_params_function() { return function_def<kHslmAParams>(); }
PyMethodDef* hslm_b_function() { return function_def<kHslmB>(); }
PyMethodDef* hslm_b_nd_function() { return function_def<kHslmBNd>(); }
PyMethodDef* hslm_resonance_sweep_function() { return function_def<kHslmResonanceSweep>(); }

}  // namespace brasquel
