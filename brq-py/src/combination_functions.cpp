// Module functions that combine peak responses already computed: per mode into one modal peak
// and per excitation direction into one seismic peak.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "brq_analysis/dynamics/response_spectrum.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/functions.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace dyn = brq_analysis::dynamics;
using List = std::vector<double>;

constexpr auto f64_list = [](const char* name) { return arg(name, convert::f64_list); };

// A combination of finite values that passes the largest double is refused naming the function.
template <typename Combine>
Ref combined(std::string_view function, Combine&& combine) {
  return values::f64(engine_call<std::overflow_error>(std::string(function) + ": ", combine));
}

Ref srss(const List& vals) {
  return combined("srss", [&] { return dyn::srss(vals); });
}
constexpr Method kSrss{Sig{"srss", f64_list("vals")}, &srss, "Square root of the sum of squares of `vals`."};

Ref cqc(const List& vals, const List& omegas, double xi) {
  if (omegas.size() != vals.size())
    throw TextError(brq_model::fmt("cqc: omegas (len {}) must have the same length as vals (len {})", omegas.size(),
                                   vals.size()));
  return combined("cqc", [&] { return dyn::cqc(vals, omegas, xi); });
}
constexpr Method kCqc{Sig{"cqc", f64_list("vals"), f64_list("omegas"), f64("xi")}, &cqc,
                      "Complete quadratic combination of modal peaks `vals` at circular frequencies\n"
                      "`omegas` with one damping ratio `xi`."};

Ref combine_double_sum(const List& vals, const List& omegas, const List& xis, double t_d) {
  if (omegas.size() != vals.size() || xis.size() != vals.size())
    throw TextError("combine_double_sum: omegas and xis must match vals length");
  return combined("combine_double_sum", [&] { return dyn::combine_double_sum(vals, omegas, xis, t_d); });
}
constexpr Method kCombineDoubleSum{
    Sig{"combine_double_sum", f64_list("vals"), f64_list("omegas"), f64_list("xis"), f64("t_d")},
    &combine_double_sum,
    "Double-sum (Rosenblueth) combination with per-mode damping `xis` and strong-motion duration\n"
    "`t_d` (s); `t_d` <= 0 keeps only modes of equal frequency correlated."};

Ref combine_ten_percent(const List& vals, const List& omegas) {
  if (omegas.size() != vals.size()) throw TextError("combine_ten_percent: omegas must match vals length");
  return combined("combine_ten_percent", [&] { return dyn::combine_ten_percent(vals, omegas); });
}
constexpr Method kCombineTenPercent{
    Sig{"combine_ten_percent", f64_list("vals"), f64_list("omegas")}, &combine_ten_percent,
    "Ten-percent rule (US NRC RG 1.92): SRSS plus 2|v_i v_j| for modes whose frequencies lie\n"
    "within 10 % of each other."};

Ref combine_directional_srss(const List& per_direction) {
  return combined("combine_directional_srss", [&] { return dyn::srss(per_direction); });
}
constexpr Method kCombineDirectionalSrss{
    Sig{"combine_directional_srss", f64_list("per_direction")}, &combine_directional_srss,
    "Square root of the sum of squares of the peaks of each excitation direction."};

Ref combine_directional_30pct(const List& per_direction) {
  return combined("combine_directional_30pct", [&] { return dyn::combine_directional_30pct(per_direction); });
}
constexpr Method kCombineDirectional30pct{
    Sig{"combine_directional_30pct", f64_list("per_direction")}, &combine_directional_30pct,
    "Newmark 30 % rule: the largest of |E_k| + 0.3 * (sum of the other |E_j|)."};

}  // namespace

PyMethodDef* srss_function() { return function_def<kSrss>(); }
PyMethodDef* cqc_function() { return function_def<kCqc>(); }
PyMethodDef* combine_double_sum_function() { return function_def<kCombineDoubleSum>(); }
PyMethodDef* combine_ten_percent_function() { return function_def<kCombineTenPercent>(); }
PyMethodDef* combine_directional_srss_function() { return function_def<kCombineDirectionalSrss>(); }
PyMethodDef* combine_directional_30pct_function() { return function_def<kCombineDirectional30pct>(); }

}  // namespace brasquel
