// Gas temperature-time curves around an exposed face (EN 1991-1-2 nominal fires, the modified
// hydrocarbon curve, a constant temperature, a user table) with their convection coefficients.
// Time in minutes, temperatures in °C, α_c in W/(m² K).
#pragma once

#include <utility>
#include <variant>
#include <vector>

namespace brq_fire::curves {

class ExposureCurve {
 public:
  struct Standard {};             // 20 + 345 log10(8t + 1), α_c 25
  struct External {};             // α_c 25
  struct Hydrocarbon {};          // α_c 50
  struct ModifiedHydrocarbon {};  // α_c 50
  struct ConstantTemperature { double temperature = 20.0; };  // α_c 25
  struct Table {
    std::vector<std::pair<double, double>> knots;  // (t, θ), times strictly increasing
    double alpha_c = 0.0;
  };
  using Kind = std::variant<Standard, External, Hydrocarbon, ModifiedHydrocarbon, ConstantTemperature, Table>;

  static ExposureCurve standard() { return ExposureCurve(Standard{}); }
  static ExposureCurve external() { return ExposureCurve(External{}); }
  static ExposureCurve hydrocarbon() { return ExposureCurve(Hydrocarbon{}); }
  static ExposureCurve modified_hydrocarbon() { return ExposureCurve(ModifiedHydrocarbon{}); }
  // Throws CurveError (BadConstant) unless finite and above -273 °C.
  static ExposureCurve constant(double temperature);
  // Throws CurveError: the coefficient is checked before the knots.
  static ExposureCurve table(std::vector<std::pair<double, double>> knots, double alpha_c);

  // A negative or NaN time counts as 0.
  double gas_temperature_c(double t_min) const;
  double alpha_c() const;
  const Kind& kind() const noexcept { return kind_; }

 private:
  explicit ExposureCurve(Kind kind) : kind_(std::move(kind)) {}
  Kind kind_;
};

}  // namespace brq_fire::curves
