// Module functions of the time axis of deferred analyses: the construction and ageing date
// grids, the Arrhenius equivalent age and the maturity shift of a heat treatment.
#include <array>
#include <cmath>
#include <vector>

#include "brq_model/hereditary/date_grids.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/prestress.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

Ref aging_dates(double t_start, double t_end, double d0) {
  return values::f64_list(brq_model::hereditary::aging_dates(t_start, t_end, d0));
}
constexpr Method kAgingDates{
    Sig{"aging_dates", f64("t_start"), f64("t_end"), f64("d0")}, &aging_dates,
    "Dates in (t_start, t_end], steps of d0 doubling every four steps; the last is t_end."};

Ref construction_dates(double t_start, double t_end) {
  return values::f64_list(brq_model::hereditary::construction_dates(t_start, t_end));
}
constexpr Method kConstructionDates{
    Sig{"construction_dates", f64("t_start"), f64("t_end")}, &construction_dates,
    "Dates in (t_start, t_end] in equal steps of 4 to 8 days; the last is t_end."};

// EN 1992-1-1 (B.10). The law divides by the absolute temperature: a temperature at or below
// absolute zero, or not finite, has no equivalent age and is refused rather than summed.
Ref arrhenius_equiv_age(const std::vector<std::array<double, 2>>& profile) {
  double age = -0.0;
  for (std::size_t i = 0; i < profile.size(); ++i) {
    const auto [theta, duration] = profile[i];
    if (!std::isfinite(theta) || !(theta > -273.0)) {
      throw TextError(brq_model::fmt(
          "arrhenius_equiv_age: temperature of profile entry {} must be finite and above -273 "
          "degC (got {})",
          i, theta));
    }
    const double days = duration > 0.0 ? duration : 0.0;  // NaN counts as 0
    age += days * std::exp(-(4000.0 / (theta + 273.0) - 13.65));
  }
  return values::f64(age);
}
constexpr Method kArrheniusEquivAge{
    Sig{"arrhenius_equiv_age", arg("profile", convert::f64_tuple_list<2>)}, &arrhenius_equiv_age,
    "Temperature-adjusted age in days of a profile of `(temperature_degC, duration_days)`\n"
    "entries (EN 1992-1-1 B.10)."};

// A base at or below zero, or not finite, gives NaN or an age that changes sign with the
// temperature: it is refused.
Ref equivalent_maturity(double tpa, double theta_max, double base) {
  if (!(std::isfinite(base) && base > 0.0)) {
    throw TextError(brq_model::fmt("equivalent_maturity: base must be finite and > 0 (got {})", base));
  }
  return values::f64(tpa * std::pow(base, theta_max - 20.0));
}
constexpr Method kEquivalentMaturity{
    Sig{"equivalent_maturity", f64("tpa"), f64("theta_max"), f64("base")}, &equivalent_maturity,
    "Age shift of a heat treatment, `tpa base^(theta_max - 20)`."};

}  // namespace

PyMethodDef* aging_dates_function() { return function_def<kAgingDates>(); }
PyMethodDef* construction_dates_function() { return function_def<kConstructionDates>(); }
PyMethodDef* arrhenius_equiv_age_function() { return function_def<kArrheniusEquivAge>(); }
PyMethodDef* equivalent_maturity_function() { return function_def<kEquivalentMaturity>(); }

}  // namespace brasquel
