// Gas temperatures of the exposure curves.
#include "brq_fire/curves/exposure_curve.hpp"

#include <cmath>

#include "brq_fire/curves/curve_error.hpp"

namespace brq_fire::curves {

namespace {

// -273 °C itself is refused, and NaN and infinities fail std::isfinite.
bool valid_temperature(double t) { return std::isfinite(t) && t > -273.0; }

// Shared by both hydrocarbon curves: it is 0 at t = 0 (1 − 0.325 − 0.675) and rises toward 1.
double hydrocarbon_rise(double t) { return 1.0 - 0.325 * std::exp(-0.167 * t) - 0.675 * std::exp(-2.5 * t); }

// Example: t = 60 gives 20 + 345 log10(481) ≈ 945 °C, and t = 0 gives 20.
double temperature(const ExposureCurve::Standard&, double t) { return 20.0 + 345.0 * std::log10(8.0 * t + 1.0); }
double temperature(const ExposureCurve::External&, double t) {
  // Starts at 20 °C and levels off toward 680 °C.
  return 20.0 + 660.0 * (1.0 - 0.687 * std::exp(-0.32 * t) - 0.313 * std::exp(-3.8 * t));
}
double temperature(const ExposureCurve::Hydrocarbon&, double t) { return 20.0 + 1080.0 * hydrocarbon_rise(t); }
double temperature(const ExposureCurve::ModifiedHydrocarbon&, double t) {
  return 20.0 + 1280.0 * hydrocarbon_rise(t);
}
double temperature(const ExposureCurve::ConstantTemperature& c, double) { return c.temperature; }
// Clamped to the end values outside the knots and linear between them, so a single knot gives a
// constant. Example: knots (0, 20) and (10, 520) at t = 4 give 20 + 4·500/10 = 220.
double temperature(const ExposureCurve::Table& table, double t) {
  const auto& k = table.knots;
  if (t <= k.front().first) return k.front().second;
  if (t >= k.back().first) return k.back().second;
  // The loop stops before the end because t is below the last knot time. Strictly increasing times
  // keep t1 − t0 positive.
  std::size_t i = 1;
  while (k[i].first < t) ++i;
  const auto [t0, v0] = k[i - 1];
  const auto [t1, v1] = k[i];
  return v0 + (t - t0) * (v1 - v0) / (t1 - t0);
}

}  // namespace

ExposureCurve ExposureCurve::constant(double temperature) {
  if (!valid_temperature(temperature)) throw CurveError(CurveError::BadConstant{temperature});
  return ExposureCurve(ConstantTemperature{temperature});
}

ExposureCurve ExposureCurve::table(std::vector<std::pair<double, double>> knots, double alpha_c) {
  if (knots.empty()) throw CurveError(CurveError::NoKnots{});
  // Only reached with a non-empty table, so an empty one reports NoKnots whatever its coefficient.
  if (!(std::isfinite(alpha_c) && alpha_c >= 0.0)) throw CurveError(CurveError::BadConvection{alpha_c});
  for (std::size_t i = 0; i < knots.size(); ++i) {
    const auto [t, theta] = knots[i];
    if (!std::isfinite(t) || !valid_temperature(theta)) throw CurveError(CurveError::BadKnot{i});
    // Equal times count as not increasing.
    if (i > 0 && t <= knots[i - 1].first) throw CurveError(CurveError::NotIncreasing{i});
  }
  return ExposureCurve(Table{std::move(knots), alpha_c});
}

double ExposureCurve::gas_temperature_c(double t_min) const {
  const double t = t_min > 0.0 ? t_min : 0.0;  // NaN and negative times count as 0
  return std::visit([t](const auto& k) { return temperature(k, t); }, kind_);
}

double ExposureCurve::alpha_c() const {
  if (const auto* table = std::get_if<Table>(&kind_)) return table->alpha_c;
  if (std::holds_alternative<Hydrocarbon>(kind_) || std::holds_alternative<ModifiedHydrocarbon>(kind_)) return 50.0;
  return 25.0;
}

}  // namespace brq_fire::curves
